#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

} // namespace tw::failure

namespace tw::core {

/// A number under which Trapwise reports a failure of its own, the procedure that reports it and
/// what the user did to run that procedure, in the words of the window and the tools.
struct OwnFailure {
    int number;
    std::string_view procedure;
    std::string_view command;
};

inline constexpr OwnFailure kOwnFailures[] = {
    {failure::CompactRepairDatabase, "CompactRepairDatabase",
     "File > Compact / Repair Database (or trapwise-store compact)"},
    {failure::DeleteErrorRecord, "DeleteErrorRecord", "File > Delete"},
    {failure::DeleteVBErrors, "DeleteVBErrors", "File > VB Errors > Delete VB Errors"},
    {failure::LoadProjectList, "LoadProjectList",
     "reading the list of projects (as the window opens, or after Compact / Repair)"},
    {failure::GetVBErrors, "GetVBErrors", "File > VB Errors > Get VB Errors"},
    {failure::LoadErrorRecord, "LoadErrorRecord", "loading a row dragged from the list onto the error number box"},
    {failure::StartNewHandler, "StartNewHandler", "starting a new handler (Enter in the project box)"},
    {failure::Main, "Main", "entering the add-in in VB.INI (running trapwise)"},
    {failure::SaveCopyHandler, "SaveCopyHandler", "Save, Copy, Exit"},
    {failure::SetDatabasePaths, "SetDatabasePaths", "finding the store (as the window opens)"},
    {failure::ComputeMsgBoxValue, "ComputeMsgBoxValue", "choosing a message-box style option"},
    {failure::ProjectBoxEnter, "ProjectBoxEnter", "Enter in the project box"},
};

/// Trapwise's own failure under the number, if it has one.
constexpr std::optional<OwnFailure> ownFailure(std::int64_t number) {
    for (const OwnFailure& f : kOwnFailures) {
        if (f.number == number) {
            return f;
        }
    }
    return std::nullopt;
}

} // namespace tw::core
