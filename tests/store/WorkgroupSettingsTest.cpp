/*
 * Checks that the workgroup login is read from the ini file in the Windows directory, that
 * defaults stand in when the file is missing, and that SetDatabasePaths hands the login on to the
 * engine. Each test lays down its own profile text before the code under test reads it.
 */
#include "store/WorkgroupSettings.h"
#include "store/StoreState.h"
#include "support/FakeSeams.h"
#include "support/TempDirTest.h"
#include "ui/DataSource.h"
#include "ui/StorePaths.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

class WorkgroupSettingsTest : public test::TempDirTest {
protected:
    void writeSettings(const QByteArray& bytes) const {
        test::writeFile(windir() + QStringLiteral("/Trapwise.ini"), bytes);
    }
};

TEST_F(WorkgroupSettingsTest, TheLoginComesFromTrapwiseIni) {
    // The same key comes first under another section, so a reader that ignored section names would
    // return "Wrong".
    writeSettings("[Other]\nWorkgroupUser=Wrong\n\n[Workgroup]\nWorkgroupUser=Clerk\nWorkgroupPassword=s3cr\n");
    const WorkgroupSettings login = readWorkgroupSettings();
    EXPECT_EQ(login.WorkgroupUser, QStringLiteral("Clerk"));
    EXPECT_EQ(login.WorkgroupPassword, QStringLiteral("s3cr"));
}

TEST_F(WorkgroupSettingsTest, WithoutTheFileTheDefaultsHold) {
    // The same keys in another profile file play no part.
    writeIni("[Workgroup]\nWorkgroupUser=Clerk\nWorkgroupPassword=s3cr\n");
    const WorkgroupSettings login = readWorkgroupSettings();
    EXPECT_EQ(login.WorkgroupUser, QStringLiteral("Admin"));
    // A null QString equals an empty one, so either passes as the default password.
    EXPECT_EQ(login.WorkgroupPassword, QString());
}

TEST_F(WorkgroupSettingsTest, SetDatabasePathsGivesTheLoginToTheEngine) {
    writeSettings("[Workgroup]\nWorkgroupUser=Clerk\nWorkgroupPassword=s3cr\n");
    StoreState store;
    DataSource data1{QStringLiteral("Data1")};
    DataSource data2{QStringLiteral("Data2")};
    DataSource data3{QStringLiteral("Data3")};
    DataSources data{data1, data2, data3};
    test::ScriptedBoxes boxes;
    SetDatabasePaths(store, data, boxes);
    // Setting the paths must not raise a message; the scripted boxes would have recorded one.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(store.DBEngine.DefaultUser, QStringLiteral("Clerk"));
    EXPECT_EQ(store.DBEngine.DefaultPassword, QStringLiteral("s3cr"));
    EXPECT_EQ(store.DBEngine.SystemDB, path(QStringLiteral("Tallowin.dll")));
}

} // namespace
} // namespace tw
