/*
 * Turns profile file paths into rows of the profile list, and stores the list's paths in the
 * application settings. RecordProfilePaths writes each row's recordedPath under "PROFILE01" onward
 * and then writes the count to "PROFILE00". RecordedProfileFiles reads them back through the same
 * recordedKey naming, skipping the first three keys, which hold the on-board profiles.
 */
#include "ProfileRows.h"

#include <QDir>
#include <algorithm>
#include <cstdlib>

#include "settings/SettingsValues.h"

namespace profiles::ui {

ProfileRow rowForPath(const QString& path) {
    const QString native = QDir::fromNativeSeparators(path);
    const qsizetype slash = native.lastIndexOf(u'/');
    ProfileRow row;
    // With "/a/b/x.y.kpf" the last slash is at 4, so folder is "/a/b/" and file is "x.y.kpf". A
    // path with no slash gives -1: the folder is empty and mid(0) keeps the whole path.
    row.folder = slash >= 0 ? native.left(slash + 1) : QString();
    QString file = native.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(u'.');
    // A leading dot starts a hidden file's name, not an extension.
    if (dot > 0)
        file.truncate(dot);
    row.name = file;
    row.path = native;
    return row;
}

ProfileRow onBoardRow(int profile, const QString& name, const QString& where,
                      const QString& recordedAs) {
    return {name, where, recordedAs, profile};
}

QString recordedPath(const ProfileRow& row) {
    return row.path.isEmpty() ? row.folder + row.name + QStringLiteral(".kpf") : row.path;
}

QStringList RecordedProfileFiles() {
    // A damaged count never makes a list longer than a person could have made.
    constexpr int kMostRows = 200;
    const std::string count =
        settings::ReadAppSetting(settings::kProfilesSection, "PROFILE00", "0");
    // atoi gives 0 for text that is not a number, and the clamp turns a negative count into 0. A
    // count of "5" reads r = 3 and 4, which are keys "PROFILE04" and "PROFILE05".
    const int rows = std::clamp(std::atoi(count.c_str()), 0, kMostRows);
    QStringList files;
    for (int r = 3; r < rows; ++r) {
        const std::string path =
            settings::ReadAppSetting(settings::kProfilesSection, recordedKey(r).toStdString(), "");
        // Empty values are skipped, so the list can be shorter than the count minus three.
        if (!path.empty())
            files << QString::fromStdString(path);
    }
    return files;
}

QString recordedKey(int row) {
    // The field width is a minimum: row 0 gives "PROFILE01", row 9 gives "PROFILE10", and row 99
    // gives "PROFILE100".
    return QStringLiteral("PROFILE%1").arg(row + 1, 2, 10, QLatin1Char('0'));
}

void RecordProfilePaths(const std::vector<ProfileRow>& rows) {
    for (size_t r = 0; r < rows.size(); ++r)
        settings::WriteAppSetting(settings::kProfilesSection,
                                  recordedKey(static_cast<int>(r)).toStdString(),
                                  recordedPath(rows[r]).toStdString());
    // Keys left from an earlier, longer list stay in the settings, but RecordedProfileFiles stops
    // at this count and never reads them.
    settings::WriteAppSetting(settings::kProfilesSection, "PROFILE00", std::to_string(rows.size()));
}

}  // namespace profiles::ui
