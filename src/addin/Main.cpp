#include "addin/Main.h"

#include "core/FailureNumbers.h"
#include "platform/CommandSteps.h"
#include "platform/Failure.h"
#include "platform/ProfileFile.h"

namespace tw {

namespace {
const QString kNotFound = QStringLiteral("NotFound");
} // namespace

AddInEntry Main(MessageBoxes& boxes) {
    CommandSteps step(boxes, failure::Main);
    QString buffer(255, QChar(0));
    step([&] {
        GetPrivateProfileString(kAddInsSection, kProgId, kNotFound, buffer, static_cast<int>(buffer.size()) + 1,
                                kVbIniFile);
    });
    QString value;
    step([&] {
        const qsizetype end = buffer.indexOf(QChar(0));
        value = end < 0 ? buffer : buffer.left(end);
    });
    if (value != kNotFound) {
        return step.anyFailed() ? AddInEntry::NotEntered : AddInEntry::AlreadyThere;
    }
    const bool written = step([&] {
        // The routine's result is not part of the procedure, but a registration that did not
        // happen must not pass for one.
        if (!WritePrivateProfileString(kAddInsSection, kProgId, QStringLiteral("0"), kVbIniFile)) {
            throw Failure(QStringLiteral("Could not write the add-in entry to ") + profileFilePath(kVbIniFile));
        }
    });
    return written && !step.anyFailed() ? AddInEntry::Entered : AddInEntry::NotEntered;
}

} // namespace tw
