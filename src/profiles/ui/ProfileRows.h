// ProfileRows.h - the rows of the profile manager's list as data: a file's
// name and folder, and the paths the manager's Apply records in the settings.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace profiles::ui {

struct ProfileRow {
    QString name;      // file name without folder and extension, or "Profile 1".."Profile 3"
    QString folder;    // the file's folder, ending in a separator; "On the keyboard"
    QString path;      // the file itself; for an on-board profile what it is recorded as
    int onBoard = -1;  // 0..2 for the keyboard's own profiles, -1 for a file
    bool operator==(const ProfileRow&) const = default;
};

// Splits a file path into its row: "/a/b/Gaming.kpf" -> {"Gaming", "/a/b/"}.
// Only the last extension is dropped ("x.y.kpf" -> "x.y"); a name without one
// ("$Profile0") stays whole.
ProfileRow rowForPath(const QString& path);

// The row of on-board profile 0..2, shown as `name` in `where` (the
// language's "Profile 1" and "On the keyboard"); recorded as `recordedAs`.
ProfileRow onBoardRow(int profile, const QString& name, const QString& where,
                      const QString& recordedAs);

// What a row is recorded as: its path, else folder + name + ".kpf".
QString recordedPath(const ProfileRow& row);

// The files the last Apply recorded after the three on-board profiles, in
// order ("PROFILE04".."PROFILEnn" up to the count in "PROFILE00").
QStringList RecordedProfileFiles();

// The settings key of row r (0-based): "PROFILE01", "PROFILE02", ...
QString recordedKey(int row);

// Writes "PROFILE01".."PROFILEnn" for the rows in order, then "PROFILE00" =
// the number of rows, into section PROFILES of the application's settings.
void RecordProfilePaths(const std::vector<ProfileRow>& rows);

}  // namespace profiles::ui
