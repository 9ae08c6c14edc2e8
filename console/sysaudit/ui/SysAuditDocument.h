// The system-audit window's document: it holds nothing. The entries are the view's, read from the
// database each time the list loads.
#pragma once

#include "console/ui/Document.h"

class CSysAuditDocument : public CDocument
{
    Q_OBJECT

public:
    using CDocument::CDocument;
};
