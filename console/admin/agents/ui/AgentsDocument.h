// The agents window's document: it holds nothing. The agent list is the application's and the
// rows with their last status values are the view's.
#pragma once

#include "console/ui/Document.h"

class CAgentsDocument : public CDocument
{
    Q_OBJECT

public:
    using CDocument::CDocument;
};
