// Writes its program path and arguments, one a line, into the file that TARVEX_RECORD_FILE names.
#include <QByteArray>
#include <QFile>

int main(int argc, char** argv)
{
    QFile file(QString::fromLocal8Bit(qgetenv("TARVEX_RECORD_FILE")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    for (int i = 0; i < argc; ++i) {
        file.write(argv[i]);
        file.write("\n");
    }
    return 0;
}
