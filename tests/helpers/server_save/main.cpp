// One user's saves on a server store, driven line by line with the commands of test_save_pair:
//   "procedure NAME" names the procedure the next handler is for
//   "enter"          takes a new number for the project; prints "numbered N"
//   "save"           saves; prints "saved N", "taken N" (another procedure's; with --answer yes the
//                    next free number is taken and the save repeated), or "failed"
//   "release"        lets a save held by --hold go on
// With --hold a save stops inside its transaction, after the look-up, prints "holding" and waits
// for "release".
#include "platform/Failure.h"
#include "store/ServerRows.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

namespace {

tw::serverrows::RowValues rowOf(const QString& project, const QString& procedure, std::int64_t number) {
    const QString digits = tw::decimalText(number);
    return {{QStringLiteral("CustFunctionName"), tw::Variant(procedure)},
            {QStringLiteral("CustErrNum"), tw::Variant(number)},
            {QStringLiteral("Project"), tw::Variant(project)},
            {QStringLiteral("CustErrStmt"), tw::Variant(QStringLiteral("On Error GoTo err_") + digits)},
            {QStringLiteral("CustErrHandler"), tw::Variant(QStringLiteral("err_") + digits + u':')},
            {QStringLiteral("CustErrMB1"), tw::Variant(QStringLiteral("Refer to Error number ") + digits + u' ')},
            {QStringLiteral("CustErrMB2"), tw::Variant(0)},
            {QStringLiteral("CustErrMB3"), tw::Variant(project)},
            {QStringLiteral("MB21"), tw::Variant(0)},
            {QStringLiteral("MB22"), tw::Variant(0)},
            {QStringLiteral("MB23"), tw::Variant(0)},
            {QStringLiteral("MB24"), tw::Variant(0)},
            {QStringLiteral("CustErrEDS"), tw::Variant(1)},
            {QStringLiteral("CustErrEF"), tw::Variant(1)}};
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool hold = args.removeAll(QStringLiteral("--hold")) > 0;
    bool answerYes = false;
    if (const qsizetype at = args.indexOf(QStringLiteral("--answer")); at > 0 && at + 1 < args.size()) {
        answerYes = args[at + 1] == QStringLiteral("yes");
        args.remove(at, 2);
    }
    if (args.size() != 4) {
        std::cerr << "usage: test_server_save ADDRESS PROJECT FUNCTION [--hold] [--answer yes|no]\n";
        return 2;
    }
    const QString project = args[2];
    QString procedure = args[3];
    std::optional<tw::engine::pg::PgConnection> conn;
    try {
        conn.emplace(tw::engine::pg::PgConnection::open(args[1]));
    } catch (const tw::Failure& f) {
        std::cerr << f.text().toStdString() << '\n';
        return 1;
    }
    const auto held = [] {
        std::cout << "holding" << std::endl;
        std::string waited;
        while (std::getline(std::cin, waited) && waited != "release") {
        }
    };
    std::int64_t number = 0;
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        try {
            if (line.rfind("procedure ", 0) == 0) {
                procedure = QString::fromStdString(line.substr(10));
            } else if (line == "enter") {
                const tw::Variant lowest = tw::serverrows::lowestNumber(*conn, tw::Variant(project));
                number = lowest.isNull() ? 32767 : lowest.toInteger() - 1;
                std::cout << "numbered " << number << std::endl;
            } else if (line == "save") {
                bool saved = false;
                // Bounded, so that a save that never gets a number cannot hang the test.
                for (int attempt = 0; attempt < 1000 && !saved; ++attempt) {
                    const auto result =
                        tw::serverrows::saveRow(*conn, rowOf(project, procedure, number), true,
                                                hold ? std::function<void()>(held) : std::function<void()>());
                    if (result.outcome == tw::serverrows::SaveResult::Outcome::Saved) {
                        saved = true;
                        break;
                    }
                    std::cout << "taken " << number << std::endl;
                    if (!answerYes || !result.next) {
                        break;
                    }
                    number = *result.next;
                }
                if (saved) {
                    std::cout << "saved " << number << std::endl;
                }
            }
        } catch (const tw::Failure& f) {
            std::cerr << f.text().toStdString() << '\n';
            std::cout << "failed" << std::endl;
        }
    }
    return 0;
}
