/*
 * Reads typed members out of JSON parameters and writes text positions and ranges back as JSON.
 * The readers check the shape first and throw InvalidParams when it does not fit, so callers can
 * use the result unchecked and one handler can turn the exception into an error reply.
 */
#pragma once

#include "lsp/TextDocument.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace tw::lsp {

/// A request's parameters that do not have the shape the method needs.
class InvalidParams : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace rpc {
// JSON-RPC 2.0 defines the codes down to InternalError; the last two come from the Language Server
// Protocol.
inline constexpr int ParseError = -32700;
inline constexpr int InvalidRequest = -32600;
inline constexpr int MethodNotFound = -32601;
inline constexpr int InvalidParamsCode = -32602;
inline constexpr int InternalError = -32603;
inline constexpr int ServerNotInitialized = -32002;
inline constexpr int RequestFailed = -32803;
} // namespace rpc

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

/// The string member of an object; fails with InvalidParams when it is missing or not a string.
inline QString stringAt(const nlohmann::json& object, const char* key) {
    // The order matters: on a const object, operator[] needs the key to be there.
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) {
        throw InvalidParams(std::string("the parameter ") + key + " must be a string");
    }
    return QString::fromStdString(object[key].get<std::string>());
}

inline int intAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer()) {
        throw InvalidParams(std::string("the parameter ") + key + " must be a whole number");
    }
    // Read wide first, so that 2147483648 is refused here instead of wrapping to a negative int in
    // the cast.
    const auto value = object[key].get<long long>();
    if (value < 0 || value > 0x7fffffff) {
        throw InvalidParams(std::string("the parameter ") + key + " is out of range");
    }
    return static_cast<int>(value);
}

// The result refers into the object passed in, which must outlive it.
inline const nlohmann::json& objectAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_object()) {
        throw InvalidParams(std::string("the parameter ") + key + " must be an object");
    }
    return object[key];
}

inline Position positionFrom(const nlohmann::json& p) {
    if (!p.is_object()) {
        throw InvalidParams("a position must be an object");
    }
    return {intAt(p, "line"), intAt(p, "character")};
}

inline nlohmann::json positionJson(Position p) {
    return {{"line", p.line}, {"character", p.character}};
}

inline nlohmann::json rangeJson(Position start, Position end) {
    return {{"start", positionJson(start)}, {"end", positionJson(end)}};
}

} // namespace tw::lsp
