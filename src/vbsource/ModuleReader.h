#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reads the text of a Visual Basic module, class, form or control the way the development
// environment sees it. The text is bytes in any ASCII-compatible encoding (the files are usually
// Windows-1252); lines end in CRLF, LF or CR. Line numbers are 0-based physical lines.
namespace tw::vbsource {

enum class ModuleKind { Module, Class, Form, Control };
enum class ProcedureKind { Sub, Function, PropertyGet, PropertyLet, PropertySet };
enum class Visibility { Unstated, Public, Private, Friend };
/// How a procedure handles errors: not at all (no On Error, or only On Error GoTo 0), with a
/// numbered handler (On Error GoTo err_N), or in its own way (another label, Resume Next).
enum class Handling { None, Numbered, Own };

struct Procedure {
    ProcedureKind kind = ProcedureKind::Sub;
    std::string name;
    Visibility visibility = Visibility::Unstated;
    bool isStatic = false;
    /// The header's first and last physical line; they differ when the header is continued with " _".
    int headerLine = 0;
    int headerLastLine = 0;
    /// The line a handler's On Error statement goes after: the header's last line, the last of the
    /// Attribute lines under it, or the #End If closing alternative headers.
    int bodyAfterLine = 0;
    /// The line of "End Sub", "End Function" or "End Property"; -1 when the text ends first.
    int endLine = -1;
    /// The numbers N of the handler pieces the procedure holds, in the order they stand.
    std::vector<int> errorGoTos;    // On Error GoTo err_N
    std::vector<int> errorLabels;   // err_N:
    std::vector<int> errorMessages; // "Refer to Error number N ..."
    /// The physical line of each of those numbers, in the same order.
    std::vector<int> errorGoToLines;
    std::vector<int> errorLabelLines;
    std::vector<int> errorMessageLines;
    Handling handling = Handling::None;
    /// Whether it handles errors at all: handling is not None.
    bool hasOnError = false;
    /// A statement stands before the End statement on its line ("y = 2: End Sub").
    bool endShared = false;
    /// The End statement's line is continued from the lines above it with " _".
    bool endContinued = false;
    /// A "' trapwise: skip" comment stands on the header's line or the line above it.
    bool skipped = false;
};

struct Module {
    ModuleKind kind = ModuleKind::Module;
    /// From "Attribute VB_Name"; empty when the header names none.
    std::string name;
    /// The first line after the header block.
    int codeLine = 0;
    std::vector<Procedure> procedures;
};

/// The largest module text that is read: far above any real module, low enough that reading it
/// costs a bounded amount of memory.
inline constexpr long long kMaxModuleBytes = 64LL * 1024 * 1024;

/// Reads kind, name and procedures. Never fails: text it does not understand is code that is
/// neither a procedure header nor an end.
Module readModule(std::string_view text);

/// The procedure whose lines, header to End, hold the line; nullptr when none does.
const Procedure* procedureAtLine(const Module& module, int line);

/// Whether a statement leaves this kind of procedure: "Exit Sub" a Sub, "Exit Function" a
/// Function, "Exit Property" a Property procedure; "Resume Next" any. Letter case is ignored.
bool exitLeaves(std::string_view exitStatement, ProcedureKind kind);

/// "Sub", "Function", "Property Get", "Property Let", "Property Set".
std::string_view keywordOf(ProcedureKind kind);
/// The statement that leaves such a procedure normally: "Exit Sub", "Exit Function", "Exit Property".
std::string_view exitStatementOf(ProcedureKind kind);

/// The physical lines of the text, without their line ends. A text ending in a line end has an
/// empty last line.
std::vector<std::string_view> splitLines(std::string_view text);

} // namespace tw::vbsource
