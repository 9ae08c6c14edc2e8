// Pages the system writes, seen by a real browser: headless Chromium renders a page to a PNG
// under build/screenshots/ or gives its document after the page's scripts ran.
#pragma once

#include <QString>

namespace HeadlessBrowser {

// The browser, or an empty text when it is not installed (scripts/install-deps.sh installs it).
QString Chromium();
// Renders the HTML file to build/screenshots/<name>.png; an empty text on success, else what went
// wrong.
QString Screenshot(const QString& strHtmlPath, const QString& strName);
// The document of the HTML file as the browser built it; empty when the browser failed.
QString DumpDom(const QString& strHtmlPath);

} // namespace HeadlessBrowser
