// Saves one handler into the store named on the command line, once told "go" on standard input,
// so that a test can start two of these at the same moment.
#include "builder/SaveHandler.h"
#include "platform/StderrMessageBoxes.h"
#include "support/FakeFormView.h"
#include "support/FakeSeams.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: test_save_pair STORE PROJECT FUNCTION\n";
        return 2;
    }
    tw::ModuleState state;
    state.store.DatabasePath = QString::fromLocal8Bit(argv[1]);
    const QString project = QString::fromLocal8Bit(argv[2]);
    tw::test::FakeFormView view;
    view.project = project;
    view.texts[tw::Box::txtCustFunctionName] = QString::fromLocal8Bit(argv[3]);
    view.texts[tw::Box::txtCustErrStmt] = QStringLiteral("On Error GoTo err_32767");
    view.texts[tw::Box::txtCustErrHandler] = QStringLiteral("err_32767:");
    view.texts[tw::Box::txtCustErrMB1] = QStringLiteral("Refer to Error number 32767 ");
    view.texts[tw::Box::txtCustErrMB3] = project;
    tw::CustErrRecord& r = state.CustErrRecord;
    r.CustFunctionName = view.texts[tw::Box::txtCustFunctionName];
    r.Project = tw::Variant(project);
    r.CustErrNum = tw::Variant(QStringLiteral("32767"));
    r.CustErrStmt = view.texts[tw::Box::txtCustErrStmt];
    r.CustErrHandler = view.texts[tw::Box::txtCustErrHandler];
    r.CustErrMB1 = view.texts[tw::Box::txtCustErrMB1];
    r.CustErrMB3 = project;

    tw::DataSource d1(QStringLiteral("Data1")), d2(QStringLiteral("Data2")), d3(QStringLiteral("Data3"));
    tw::DataSources data{d1, d2, d3};
    tw::StderrMessageBoxes boxes;
    tw::test::MemoryClipboard clipboard;
    tw::HandlerContext ctx{state, view, data, boxes, clipboard};

    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return tw::SaveCopyHandler(ctx) == tw::SaveOutcome::Saved ? 0 : 1;
}
