#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tw::test {

/// A program in a process of its own, driven line by line: the test sends a line, then reads the
/// lines the program prints.
class LineProcess {
public:
    /// How long, in milliseconds, to wait for the program to end, for a line to be written and for
    /// the next line to come.
    struct Waits {
        int finish;
        int write;
        int read;
    };

    LineProcess(const QString& program, const QStringList& args, Waits waits);
    /// Closes the program's input and waits for it to end; kills it when it does not.
    ~LineProcess();
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;

    void send(const QByteArray& command);
    /// The next line printed, or "<none>" and the errors when none comes within a generous bound.
    QString next();
    QString errors();

private:
    QProcess m_process;
    Waits m_waits;
};

} // namespace tw::test
