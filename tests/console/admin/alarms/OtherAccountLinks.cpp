// Another account's program beside the console: ten links to the alarms service, from 127.0.0.2 to
// 127.0.0.11, that break no rule. Started as root, it becomes the account it is given before it
// connects.
//
//     alarm-other-account-links <port> deliver|pace <uid>
//
// deliver: each link sends a small record every second and reads its acknowledgement; pace: each
// brings 40 KiB records at 2 KiB a second. Links that fail connect again. Prints "ready" once every
// link has connected and sent its first bytes, and runs until its standard input closes.
#include "tests/support/AlarmTestClient.h"

#include <QString>
#include <QStringList>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int LINKS = 10;

void RunLink(std::uint16_t nPort, std::uint32_t nFrom, bool bPace, const QByteArray& frame,
             const std::atomic<bool>& bStop, std::atomic<int>& nStarted)
{
    using namespace std::chrono_literals;
    bool bCounted = false;
    const auto started = [&] {
        if (!std::exchange(bCounted, true))
            ++nStarted;
    };
    while (!bStop) {
        CAlarmTestClient link;
        if (!link.Connect(nPort, nFrom)) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        bool bOk = true;
        while (bOk && !bStop) {
            if (bPace) {
                // 1 KiB every half second: 2 KiB a second, well within the service's pace.
                for (qsizetype nAt = 0; bOk && !bStop && nAt < frame.size(); nAt += 1024) {
                    bOk = link.Send(
                        QByteArrayView(frame).sliced(nAt, std::min<qsizetype>(1024, frame.size() - nAt)));
                    started();
                    if (bOk)
                        std::this_thread::sleep_for(500ms);
                }
                bOk = bOk && link.ReadAck();
            } else {
                bOk = link.Send(frame) && link.ReadAck();
                started();
                for (int i = 0; bOk && !bStop && i < 10; ++i)
                    std::this_thread::sleep_for(100ms);
            }
        }
        if (!bStop)
            std::this_thread::sleep_for(100ms);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const auto nPort = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const bool bPace = QString::fromLocal8Bit(argv[2]) == QStringLiteral("pace");
    const auto nUid = static_cast<uid_t>(std::atoi(argv[3]));
    if (setgid(nUid) != 0 || setuid(nUid) != 0) {
        std::perror("setuid");
        return 3;
    }
    // Records that match no definition.
    const QString strValue = bPace ? QString(20 * 1024, u'p') : QStringLiteral("routine");
    const QByteArray frame = CAlarmTestClient::RecordFrame(CAlarmTestClient::RecordLines(
        0, QStringLiteral("Other program 1.0"), {QStringLiteral("FLD_TEXT")}, {strValue}));

    std::atomic<bool> bStop{false};
    std::atomic<int> nStarted{0};
    std::vector<std::thread> links;
    for (std::uint32_t i = 0; i < LINKS; ++i)
        links.emplace_back(RunLink, nPort, IPV4_LOOPBACK + 1 + i, bPace, std::cref(frame), std::cref(bStop),
                           std::ref(nStarted));
    while (nStarted.load() < LINKS)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("ready\n");
    std::fflush(stdout);
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    bStop = true;
    for (std::thread& link : links)
        link.join();
    return 0;
}
