/*
 * Runs readProject over project texts and checks the project name and the member files it lists,
 * in the order of their lines.
 */
#include "vbsource/ProjectFile.h"

#include <gtest/gtest.h>

namespace tw::vbsource {
namespace {

TEST(ProjectFileTest, ReadsTheNameAndEveryMemberWithItsPath) {
    const Project p =
        readProject("Type=Exe\r\n"
                    "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation\r\n"
                    "Form=frmInvoice.frm\r\n"
                    "Module=modBilling; modBilling.bas\r\n"
                    "Class=Customer; Classes\\Customer.cls\r\n"
                    "UserControl=ctlGauge.ctl\r\n"
                    "PropertyPage=ppgColour.pag\r\n"
                    "UserDocument=docHome.dob\r\n"
                    "Designer=DataEnv.dsr\r\n"
                    "Object={F9043C88-F6F2-101A-A3C9-08002B2F49FB}#1.2#0; COMDLG32.OCX\r\n"
                    "Startup=\"frmInvoice\"\r\n"
                    "Name=\"Billing\"\r\n"
                    "HelpContextID=\"0\"\r\n");
    // The quotes around the value are taken off.
    EXPECT_EQ(p.name, "Billing");
    // Seven of the thirteen lines name members; Reference, Object and Startup are among those that
    // do not. The assert stops the test before the indexing below could run past the end.
    ASSERT_EQ(p.members.size(), 7U);
    EXPECT_EQ(p.members[0].kind, MemberKind::Form);
    EXPECT_EQ(p.members[0].path, "frmInvoice.frm");
    EXPECT_EQ(p.members[1].kind, MemberKind::Module);
    EXPECT_EQ(p.members[1].path, "modBilling.bas");
    EXPECT_EQ(p.members[2].kind, MemberKind::Class);
    // The name before the semicolon is dropped, and the backslash becomes a slash.
    EXPECT_EQ(p.members[2].path, "Classes/Customer.cls");
    EXPECT_EQ(p.members[3].kind, MemberKind::UserControl);
    EXPECT_EQ(p.members[3].path, "ctlGauge.ctl");
    EXPECT_EQ(p.members[4].kind, MemberKind::PropertyPage);
    EXPECT_EQ(p.members[4].path, "ppgColour.pag");
    EXPECT_EQ(p.members[5].kind, MemberKind::UserDocument);
    EXPECT_EQ(p.members[6].kind, MemberKind::Designer);
    EXPECT_EQ(p.members[6].path, "DataEnv.dsr");
}

TEST(ProjectFileTest, AFileWithoutNameOrMembersGivesNeither) {
    // Lines end in a bare LF here, and ExeName32 must not be taken for the key Name though it
    // contains that word.
    const Project p = readProject("Type=Exe\nExeName32=\"x.exe\"\n");
    EXPECT_EQ(p.name, "");
    EXPECT_TRUE(p.members.empty());
}

} // namespace
} // namespace tw::vbsource
