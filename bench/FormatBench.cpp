// The formatter against the C library's snprintf doing the same work (converted to QString,
// as every caller needs the text as a QString). Run: build/bin/bench_strings
#include "Common/AnsiCodePage.h"
#include "Common/Format.h"

#include <benchmark/benchmark.h>

#include <cstdio>

// Counts n up on every pass so each line differs; the product with the constant wraps modulo 2^32
// in unsigned arithmetic, and the negated n gives %d a minus sign.
static void FormatLineOurs(benchmark::State& state)
{
    const QString strName = QStringLiteral("TAB_SYSLOG_001");
    unsigned n = 0;
    for (auto _ : state) {
        ++n;
        QString s = Format("%03u %s=%08X;%d", n, strName, n * 2654435761u, -static_cast<int>(n));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(FormatLineOurs);

static void FormatLineSnprintf(benchmark::State& state)
{
    const QString strName = QStringLiteral("TAB_SYSLOG_001");
    unsigned n = 0;
    for (auto _ : state) {
        char buffer[128];
        // The name is converted to UTF-8 inside the loop, so each pass pays the conversion a
        // caller holding a QString would.
        const QByteArray name = strName.toUtf8();
        ++n;
        const int nLength = std::snprintf(buffer, sizeof buffer, "%03u %s=%08X;%d", n, name.constData(),
                                          n * 2654435761u, -static_cast<int>(n));
        // The buffer of 128 holds the longest line this format gives (46 characters), so the
        // returned length is what was written.
        QString s = QString::fromUtf8(buffer, nLength);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(FormatLineSnprintf);

static void FormatDouble(benchmark::State& state)
{
    // Steps of 0.125 are exact in binary, so the values run 1.000, 1.125, 1.250 with no rounding
    // drift.
    double d = 1.0;
    for (auto _ : state) {
        QString s = Format("%.3f", d);
        d += 0.125;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(FormatDouble);

static void AnsiRoundTrip(benchmark::State& state)
{
    // One character in 41 needs the Windows-1252 table (the euro sign).
    const QString strText =
        QString::fromUtf16(u"Anmeldung fehlgeschlagen: Benutzer \u00C4rger \u20AC ").repeated(64);
    for (auto _ : state) {
        QByteArray ansi = ToAnsi(strText);
        QString back = FromAnsi(ansi);
        benchmark::DoNotOptimize(back);
    }
    // The rate counts the text's UTF-16 characters per iteration, not the bytes of either
    // encoding.
    state.SetBytesProcessed(state.iterations() * strText.size());
}
BENCHMARK(AnsiRoundTrip);

static void AnsiRoundTripLatin1Only(benchmark::State& state)
{
    // The same text without the euro sign, so every character lies in Latin-1.
    const QString strText =
        QString::fromUtf16(u"Anmeldung fehlgeschlagen: Benutzer \u00C4rger ").repeated(64);
    for (auto _ : state) {
        QByteArray ansi = ToAnsi(strText);
        QString back = FromAnsi(ansi);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(state.iterations() * strText.size());
}
BENCHMARK(AnsiRoundTripLatin1Only);

static void Utf16ToLatin1QtBaseline(benchmark::State& state)
{
    // The same text as AnsiRoundTrip through Qt's Latin-1 conversion; Latin-1 has no euro sign, so
    // that character does not come back.
    const QString strText =
        QString::fromUtf16(u"Anmeldung fehlgeschlagen: Benutzer \u00C4rger \u20AC ").repeated(64);
    for (auto _ : state) {
        QByteArray latin = strText.toLatin1();
        QString back = QString::fromLatin1(latin);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(state.iterations() * strText.size());
}
BENCHMARK(Utf16ToLatin1QtBaseline);

BENCHMARK_MAIN();
