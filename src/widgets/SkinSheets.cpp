/*
 * Loads skin pictures from a skin folder, preferring a double-resolution file on dense screens,
 * and wraps each in a SkinSheet that maps logical rectangles to device pixels by its scale. A
 * SkinSheet holds either the whole pixmap or, after keepingOnly, only chosen pieces with a null
 * pixmap, and logicalSize, cut and draw serve both forms. SkinSheets keeps one entry per requested
 * file name, in request order, reachable by index or by name. The entries sit behind a shared
 * pointer. A failed load either reports the resolved path or ends the program.
 */
#include "widgets/SkinSheets.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace widgets {

SkinSheet::SkinSheet(QPixmap pixmap, qreal scale, QString path)
    : pixmap_(std::move(pixmap)), scale_(scale), path_(std::move(path)) {
    // Marking the pixmap with the scale makes Qt paint it at its logical size, so a 2x sheet
    // covers the same area as a 1x one.
    pixmap_.setDevicePixelRatio(scale_);
}

QSize SkinSheet::logicalSize() const {
    // A parts-only sheet has a null pixmap, so it reports the size remembered from the sheet it
    // was cut from. Otherwise the device size is divided by the scale: 200x100 pixels at scale 2
    // gives 100x50.
    if (pixmap_.isNull() && !parts_.empty()) {
        return partsOf_;
    }
    return QSize(qRound(pixmap_.width() / scale_), qRound(pixmap_.height() / scale_));
}

// Each coordinate is multiplied by the scale and rounded: logical (3, 4, 10, 5) at scale 2 gives
// device (6, 8, 20, 10).
QRect SkinSheet::deviceRect(const QRect& logical) const {
    return QRect(qRound(logical.x() * scale_), qRound(logical.y() * scale_),
                 qRound(logical.width() * scale_), qRound(logical.height() * scale_));
}

QPixmap SkinSheet::cut(const QRect& logical) const {
    // Without a pixmap, the piece is rebuilt by painting the kept parts into a transparent pixmap
    // of the requested size. Any area that no part covers stays transparent.
    if (pixmap_.isNull() && !parts_.empty()) {
        QPixmap piece(deviceRect(QRect(QPoint(0, 0), logical.size())).size());
        piece.setDevicePixelRatio(scale_);
        piece.fill(Qt::transparent);
        QPainter painter(&piece);
        draw(painter, QRectF(QPointF(0, 0), QSizeF(logical.size())), logical);
        return piece;
    }
    // QPixmap::copy fills what lies outside the source with transparent pixels.
    QPixmap piece = pixmap_.copy(deviceRect(logical));
    piece.setDevicePixelRatio(scale_);
    return piece;
}

// Draws the logical rectangle source into target. For a parts sheet, each part that overlaps
// source is placed at its offset from source's top-left corner and read in the part's own device
// coordinates.
void SkinSheet::draw(QPainter& painter, const QRectF& target, const QRect& source) const {
    if (!pixmap_.isNull()) {
        painter.drawPixmap(target, pixmap_, QRectF(deviceRect(source)));
        return;
    }
    for (const Part& part : parts_) {
        const QRect overlap = part.logical & source;
        if (overlap.isEmpty()) {
            continue;
        }
        // For example, with source at (10, 10) and an overlap starting at (14, 10), the piece
        // lands 4 units right of target's corner.
        const QPointF at = target.topLeft() + QPointF(overlap.topLeft() - source.topLeft());
        painter.drawPixmap(QRectF(at, QSizeF(overlap.size())), part.pixmap,
                           QRectF(deviceRect(overlap.translated(-part.logical.topLeft()))));
        // A part that holds all of source ends the loop, so later parts are not drawn over it.
        if (overlap == source) {
            return;
        }
    }
}

// Builds a parts-only copy holding just the given logical rectangles, each clipped to the sheet.
// The copy's pixmap stays null, which switches cut, draw and logicalSize over to the parts.
SkinSheet SkinSheet::keepingOnly(const std::vector<QRect>& rects) const {
    SkinSheet kept;
    kept.scale_ = scale_;
    kept.path_ = path_;
    kept.partsOf_ = logicalSize();
    const QRect whole(QPoint(0, 0), kept.partsOf_);
    for (const QRect& rect : rects) {
        const QRect inside = rect & whole;
        // Empty rectangles, and rectangles inside a part already kept, are skipped, so duplicates
        // store no second piece.
        bool known = inside.isEmpty();
        for (const Part& part : kept.parts_) {
            known = known || part.logical.contains(inside);
        }
        if (known) {
            continue;
        }
        QPixmap piece = pixmap_.copy(deviceRect(inside));
        piece.setDevicePixelRatio(scale_);
        kept.parts_.push_back(Part{inside, std::move(piece)});
    }
    return kept;
}

QString DoubleResolutionName(const QString& fileName) {
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1) {
        return fileName + QStringLiteral("@2x");
    }
    return fileName.left(dot) + QStringLiteral("@2x") + fileName.mid(dot);
}

namespace {

// Backslashes become forward slashes, so names written with either separator resolve. An absolute
// name or an empty folder leaves the name as it is; any other name is joined to the folder.
QString SkinPath(const QString& skinFolder, const QString& fileName) {
    QString relative = fileName;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (skinFolder.isEmpty() || QFileInfo(relative).isAbsolute()) {
        return relative;
    }
    return QDir(skinFolder).filePath(relative);
}

// Returns nothing when the file cannot be read as an image. The sheet keeps the path that was
// actually read.
std::optional<SkinSheet> LoadAt(const QString& path, qreal scale) {
    QImage image(path);
    if (image.isNull()) {
        return std::nullopt;
    }
    // fromImage converts to the display's own format once, so painting later
    // needs no conversion.
    return SkinSheet(QPixmap::fromImage(std::move(image)), scale, path);
}

}  // namespace

// On any ratio above 1, including 1.5, the @2x file is tried first at scale 2. If it is missing or
// unreadable, the plain file is loaded at scale 1.
std::optional<SkinSheet> LoadSkinPicture(const QString& skinFolder, const QString& fileName,
                                         qreal devicePixelRatio) {
    const QString path = SkinPath(skinFolder, fileName);
    if (devicePixelRatio > 1) {
        const QString doublePath = DoubleResolutionName(path);
        if (QFileInfo::exists(doublePath)) {
            if (auto sheet = LoadAt(doublePath, 2)) {
                return sheet;
            }
        }
    }
    return LoadAt(path, 1);
}

void ExitForMissingSkinPicture(const QString& path) {
    std::fprintf(stderr, "keytune: cannot load skin picture %s\n",
                 QDir::toNativeSeparators(path).toLocal8Bit().constData());
    std::fflush(stderr);
    // The window cannot be drawn without its pictures; the program ends
    // quietly (code 0), as when its device library is missing.
    std::exit(0);
}

// Loads names in order, one entry per name, so indices match fileNames. On the first failure it
// writes the resolved path to failedPath, when one is given, and returns nothing; the sheets
// loaded so far are dropped.
std::optional<SkinSheets> SkinSheets::load(const QString& skinFolder, const QStringList& fileNames,
                                           qreal devicePixelRatio, QString* failedPath) {
    auto entries = std::make_shared<std::vector<Entry>>();
    entries->reserve(fileNames.size());
    for (const QString& name : fileNames) {
        // A window may list the same picture in several slots; load it once.
        const Entry* loaded = nullptr;
        for (const Entry& entry : *entries) {
            if (entry.fileName == name) {
                loaded = &entry;
                break;
            }
        }
        if (loaded) {
            // The earlier reserve keeps the vector from reallocating while loaded points into it.
            // A repeated name reuses the loaded sheet instead of reading the file again.
            entries->push_back(Entry{name, loaded->sheet});
            continue;
        }
        auto sheet = LoadSkinPicture(skinFolder, name, devicePixelRatio);
        if (!sheet) {
            if (failedPath) {
                *failedPath = SkinPath(skinFolder, name);
            }
            return std::nullopt;
        }
        entries->push_back(Entry{name, std::move(*sheet)});
    }
    SkinSheets sheets;
    sheets.entries_ = std::move(entries);
    return sheets;
}

SkinSheets SkinSheets::loadOrExit(const QString& skinFolder, const QStringList& fileNames,
                                  qreal devicePixelRatio) {
    QString failed;
    // ExitForMissingSkinPicture ends the process, so the dereference below is reached only on
    // success.
    auto sheets = load(skinFolder, fileNames, devicePixelRatio, &failed);
    if (!sheets) {
        ExitForMissingSkinPicture(failed);
    }
    return std::move(*sheets);
}

// Cuts each picture down right after loading, to the rectangles in keep at the same index. Names
// are not deduplicated here.
SkinSheets SkinSheets::loadPartsOrExit(const QString& skinFolder, const QStringList& fileNames,
                                       qreal devicePixelRatio,
                                       const std::vector<std::vector<QRect>>& keep) {
    auto entries = std::make_shared<std::vector<Entry>>();
    entries->reserve(fileNames.size());
    for (int i = 0; i < fileNames.size(); ++i) {
        const QString& name = fileNames[i];
        auto sheet = LoadSkinPicture(skinFolder, name, devicePixelRatio);
        if (!sheet) {
            ExitForMissingSkinPicture(SkinPath(skinFolder, name));
        }
        // A name beyond the end of keep gets an empty list, which leaves a parts sheet with no
        // parts.
        const std::vector<QRect> none;
        entries->push_back(
            Entry{name, sheet->keepingOnly(size_t(i) < keep.size() ? keep[i] : none)});
    }
    SkinSheets sheets;
    sheets.entries_ = std::move(entries);
    return sheets;
}

namespace {
// One shared empty sheet is returned for any unknown index or name, so lookups always yield a
// reference.
const SkinSheet& EmptySheet() {
    static const SkinSheet empty;
    return empty;
}
}  // namespace

const SkinSheet& SkinSheets::operator[](int index) const {
    // Out-of-range indices and a set that was never loaded yield the empty sheet instead of
    // failing.
    if (!entries_ || index < 0 || index >= static_cast<int>(entries_->size())) {
        return EmptySheet();
    }
    return (*entries_)[index].sheet;
}

// A linear search that returns the first entry with that name.
const SkinSheet& SkinSheets::byName(const QString& fileName) const {
    if (entries_) {
        for (const Entry& entry : *entries_) {
            if (entry.fileName == fileName) {
                return entry.sheet;
            }
        }
    }
    return EmptySheet();
}

int SkinSheets::size() const {
    return entries_ ? static_cast<int>(entries_->size()) : 0;
}

// Replaces one sheet in place with its parts-only form. An index out of range is ignored.
void SkinSheets::keepOnly(int index, const std::vector<QRect>& rects) {
    if (entries_ && index >= 0 && index < size()) {
        SkinSheet& sheet = (*entries_)[size_t(index)].sheet;
        sheet = sheet.keepingOnly(rects);
    }
}

}  // namespace widgets
