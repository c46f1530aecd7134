#pragma once

#include <QString>

#include <stdexcept>

namespace tw {

/// Base of every failure the program reports: carries the text that follows the fixed part
/// of a failure message ("Refer to Error number N " + text()).
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

/// A failure of the language run time: a code and its message text.
class RuntimeError : public Failure {
public:
    explicit RuntimeError(long code);
    RuntimeError(long code, const QString& text) : Failure(text), m_code(code) {}
    long code() const noexcept { return m_code; }

private:
    long m_code;
};

/// A failure of the database engine, carrying the engine's own message.
class EngineError : public Failure {
public:
    explicit EngineError(const QString& text) : Failure(text) {}
};

namespace errc {
inline constexpr long TypeMismatch = 13;
inline constexpr long Overflow = 6;
inline constexpr long InvalidUseOfNull = 94;
inline constexpr long InvalidProcedureCall = 5;
inline constexpr long ObjectVariableNotSet = 91;
} // namespace errc

/// Run-time error 91 raised for an object variable that holds nothing: the step that should have
/// set it failed, or never ran.
class ObjectNotSet : public RuntimeError {
public:
    ObjectNotSet() : RuntimeError(errc::ObjectVariableNotSet) {}
};

/// What a pointer, optional or handle holds; run-time error 91 when it holds nothing, as a step
/// that uses an object an earlier failed step should have made.
template <typename Handle> auto& objectOf(Handle& handle) {
    if (!handle) {
        throw ObjectNotSet();
    }
    return *handle;
}

} // namespace tw
