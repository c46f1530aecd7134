#pragma once

#include "platform/Variant.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tw::engine {

/// Values being written, by field, so that a refusal can say which value was wrong.
struct WrittenValues {
    const QStringList* names = nullptr;
    const std::vector<Variant>* values = nullptr;

    std::optional<Variant> find(const QString& field) const {
        if (names == nullptr || values == nullptr) {
            return std::nullopt;
        }
        for (qsizetype i = 0; i < names->size() && i < static_cast<qsizetype>(values->size()); ++i) {
            if (names->at(i).compare(field, Qt::CaseInsensitive) == 0) {
                return (*values)[static_cast<std::size_t>(i)];
            }
        }
        return std::nullopt;
    }

    /// The field a text was written to, when one was; names the first.
    std::optional<QString> fieldOfText(const QString& text) const {
        if (names == nullptr || values == nullptr) {
            return std::nullopt;
        }
        for (qsizetype i = 0; i < names->size() && i < static_cast<qsizetype>(values->size()); ++i) {
            const Variant& v = (*values)[static_cast<std::size_t>(i)];
            if (v.isText() && v.toText() == text) {
                return names->at(i);
            }
        }
        return std::nullopt;
    }
};

} // namespace tw::engine
