// Rorazod: the circuit editor. Until the main window lands, the program
// starts, checks its arguments and reports what it is.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

static int usage(const char* prog)
{
    std::fprintf(stderr, "usage: %s [PROJECT-FILE...]\n", prog);
    return 2;
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(argv[0]);
            return 0;
        }
        if (argv[i][0] == '-')
            return usage(argv[0]);
        if (!QFileInfo::exists(QString::fromLocal8Bit(argv[i]))) {
            std::fprintf(stderr, "%s: project file not found: %s\n", argv[0], argv[i]);
            return usage(argv[0]);
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rorazod"));
    return 0;
}
