// When the user last touched the keyboard or moved the mouse, for the report windows, which hold
// their live fetches back while someone works. One application-wide event filter sees every key
// and every mouse move of the GUI thread's windows, whatever widget has the focus, and stamps the
// time on the monotonic tick of CClock, so a changed wall clock never makes the user look busy.
#pragma once

#include <QObject>
#include <QPoint>

#include <cstdint>
#include <optional>

class CUserActivity : public QObject
{
    Q_OBJECT

public:
    // The one stamp of the run.
    static CUserActivity& Get();

    // Installs the filter on the running application; further calls do nothing.
    void Install();

    // A key went down or up: counts whatever it was.
    void KeyboardInput();
    // The mouse is at the screen position: counts only when it differs from the last one seen, so
    // a click or a wheel turn without movement does not.
    void MouseAt(const QPoint& ptScreen);

    // TRUE when the last input lies at most nSeconds back; before the first input the user
    // counts as inactive.
    bool IsUserActive(int nSeconds) const;

    // Forgets every input, as at start.
    void Reset();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CUserActivity() = default;

    std::optional<std::uint64_t> m_nLastActivity;
    QPoint m_ptLastCursor{-1, -1};
    bool m_bInstalled = false;
};
