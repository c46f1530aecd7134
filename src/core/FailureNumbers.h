#pragma once

namespace tw::failure {

// The numbers under which Trapwise reports its own failures, counting down from 32767 as the
// numbers it hands out do.
inline constexpr int CompactRepairDatabase = 32767;
inline constexpr int DeleteErrorRecord = 32766;
inline constexpr int DeleteVBErrors = 32765;
inline constexpr int LoadProjectList = 32764;
inline constexpr int GetVBErrors = 32763;
inline constexpr int LoadErrorRecord = 32762;
inline constexpr int StartNewHandler = 32761;
inline constexpr int Main = 32760;
inline constexpr int SaveCopyHandler = 32759;
inline constexpr int SetDatabasePaths = 32758;
inline constexpr int ComputeMsgBoxValue = 32757;
inline constexpr int ProjectBoxEnter = 32754;

/// A failure number and the procedure that reports under it, as a user reads it.
struct OwnFailure {
    int number;
    const char* procedure;
};

/// Every failure number, highest first.
inline constexpr OwnFailure kOwnFailures[] = {
    {CompactRepairDatabase, "CompactRepairDatabase"},
    {DeleteErrorRecord, "DeleteErrorRecord"},
    {DeleteVBErrors, "DeleteVBErrors"},
    {LoadProjectList, "LoadProjectList"},
    {GetVBErrors, "GetVBErrors"},
    {LoadErrorRecord, "LoadErrorRecord"},
    {StartNewHandler, "StartNewHandler"},
    {Main, "Main"},
    {SaveCopyHandler, "SaveCopyHandler"},
    {SetDatabasePaths, "SetDatabasePaths"},
    {ComputeMsgBoxValue, "ComputeMsgBoxValue"},
    {ProjectBoxEnter, "Enter in the project box"},
};

} // namespace tw::failure
