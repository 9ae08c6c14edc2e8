// Text between one byte a character and UTF-16, sixteen characters a step where the processor has
// SSE2: the database layer turns each row's UTF-8 texts into QStrings, most of them ASCII, and the
// report window's record cache keeps a text as Latin-1 when every character fits a byte.
#pragma once

#include <QtGlobal>

namespace Latin1Text {

// Each of the n bytes at pIn as one UTF-16 unit at pOut, as Latin-1 reads them. True when every
// byte was ASCII, which makes pOut the UTF-8 reading of the bytes as well.
bool Widen(const char* pIn, qsizetype n, char16_t* pOut);

// Each of the n units at pIn as one byte at pOut. False when some unit lies above 0xFF: pOut then
// holds no text to keep.
bool Narrow(const char16_t* pIn, qsizetype n, char* pOut);

} // namespace Latin1Text
