#pragma once
// One program for every file opened, as the desktop's shell open hands a file
// to the program already running: a second orv32 with a file passes the file's
// path over a local socket in the user's runtime folder and ends at once,
// before anything of its own touches the port.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "framework/CString.h"

class QLocalServer;

// The socket, in the user's runtime folder, named for the settings folder the
// program runs on (programs on other settings are other programs); empty when
// there is no runtime folder.
QString SingleInstanceSocketPath();

class CSingleInstance : public QObject {
public:
    explicit CSingleInstance(QString socketPath, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // The path goes to the program listening on the socket: false when none does.
    bool HandOver(const CString& path) const;
    // Listens for the files of programs started later; false when another
    // program listens already.
    bool Listen();
    // Whether a program listens on the socket now (a crashed one leaves it behind).
    bool Answers() const;

    // The files handed over go to open from now on, those that came before
    // first; an empty function keeps them until there is one.
    void SetReceiver(std::function<void(const CString&)> open);

private:
    void TakeConnection();
    void Deliver();

    QString m_socketPath;
    QLocalServer* m_pServer = nullptr;
    std::function<void(const CString&)> m_open;
    std::vector<CString> m_pending;
};

// main's one call, right after the Qt application is made: when the command
// line names a file and a program runs already, the file goes to it and this
// returns true (this program then ends with 0); otherwise the program listens
// for later files and starts as it always did.
bool HandFileToRunningProgram(const QStringList& arguments);

// The running program's files go to open from now on (the start-up calls it
// once its windows are up; an empty function when it ends).
void AcceptHandedFiles(std::function<void(const CString&)> open);
