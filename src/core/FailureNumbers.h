#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tw::core {

/// A number under which Trapwise reports a failure of its own, the procedure that reports it and
/// what the user did to run that procedure, in the words of the window and the tools.
struct OwnFailure {
    int number;
    std::string_view procedure;
    std::string_view command;
};

inline constexpr OwnFailure kOwnFailures[] = {
    {32767, "CompactRepairDatabase", "File > Compact / Repair Database (or trapwise-store compact)"},
    {32766, "DeleteErrorRecord", "File > Delete"},
    {32765, "DeleteVBErrors", "File > VB Errors > Delete VB Errors"},
    {32764, "LoadProjectList", "reading the list of projects (as the window opens, or after Compact / Repair)"},
    {32763, "GetVBErrors", "File > VB Errors > Get VB Errors"},
    {32762, "LoadErrorRecord", "loading a row dragged from the list onto the error number box"},
    {32761, "StartNewHandler", "starting a new handler (Enter in the project box)"},
    {32760, "Main", "entering the add-in in VB.INI (running trapwise)"},
    {32759, "SaveCopyHandler", "Save, Copy, Exit"},
    {32758, "SetDatabasePaths", "finding the store (as the window opens)"},
    {32757, "ComputeMsgBoxValue", "choosing a message-box style option"},
    {32754, "ProjectBoxEnter", "Enter in the project box"},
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
