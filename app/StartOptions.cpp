#include "app/StartOptions.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "framework/BuildVersion.h"

namespace {

constexpr const char* kUsage = "usage: orv32 [FILE]\n"
                               "       orv32 --help | --version\n"
                               "\n"
                               "The workbench for serial barcode scanners and imagers. It connects to the\n"
                               "scanner on the port chosen in File > Preferences, and opens FILE, a bitmap\n"
                               "(.bmp) or TDX image, when one is named. Everything after the program's name is\n"
                               "the one file name, so a name with blanks needs no quotes.\n"
                               "\n"
                               "  --help      print this text and exit\n"
                               "  --version   print the version and exit\n"
                               "\n"
                               "orv32 needs a graphical display (DISPLAY or WAYLAND_DISPLAY);\n"
                               "QT_QPA_PLATFORM=offscreen runs it without one. See orv32(1).\n";

bool Is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

void SayNoDisplay(const QString& reason)
{
    std::fprintf(stderr, "orv32 needs a graphical display: %s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
}

// No display named and no other platform chosen (the variable, or Qt's own
// -platform argument): Qt would only abort.
bool NoDisplayNamed(int argc, char** argv)
{
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return false;
    for (int i = 1; i < argc; ++i)
        if (Is(argv[i], "-platform")) return false;
    return true;
}

// While Qt opens the display its messages wait here: when it cannot, the one
// line that says so is all the user reads, and Qt's abort never comes.
bool g_opening = false;
QStringList g_held;
QString g_platformReason;
QtMessageHandler g_previous = nullptr;

void HoldWhileOpening(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!g_opening) {
        if (g_previous) g_previous(type, context, text);
        return;
    }
    if (type != QtFatalMsg) {
        g_held << qFormatLogMessage(type, context, text);
        // The platform's first word is the reason ("could not connect to display :5").
        if (g_platformReason.isEmpty() && context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0)
            g_platformReason = text.trimmed();
        return;
    }
    SayNoDisplay(g_platformReason.isEmpty() ? text.section(QLatin1Char('\n'), 0, 0).trimmed() : g_platformReason);
    // Inside Qt's half-made application nothing may run down: end here.
    _exit(1);
}

}  // namespace

std::optional<int> AnswerInformationOptions(int argc, char** argv, std::FILE* out)
{
    for (int i = 1; i < argc; ++i) {
        if (Is(argv[i], "--help") || Is(argv[i], "-h")) {
            std::fputs(kUsage, out);
            return 0;
        }
        if (Is(argv[i], "--version")) {
            std::fprintf(out, "orv32 %s\n", BuildVersion());
            return 0;
        }
    }
    return std::nullopt;
}

std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv)
{
    if (NoDisplayNamed(argc, argv)) {
        SayNoDisplay(QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set "
                                    "(QT_QPA_PLATFORM=offscreen runs it without one)"));
        return nullptr;
    }
    g_previous = qInstallMessageHandler(HoldWhileOpening);
    g_opening = true;
    auto application = std::make_unique<QApplication>(argc, argv);
    g_opening = false;
    qInstallMessageHandler(g_previous);
    for (const QString& message : std::exchange(g_held, {}))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return application;
}
