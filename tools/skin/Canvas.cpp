// Canvas.cpp - picture rendering and deterministic writing.
#include "Canvas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <cstdio>

#include "Style.h"

namespace skin {

Canvas::Canvas(QString folder) : folder_(std::move(folder)) {
    QDir().mkpath(folder_);
}

QString Canvas::twiceName(const QString& name) {
    const int dot = name.lastIndexOf('.');
    return name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

Format Canvas::formatOf(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("jpg"))
        return Format::Jpeg;
    if (suffix == QLatin1String("bmp"))
        return Format::Bmp;
    return Format::Png;
}

QImage Canvas::render(QSize pixels, double scale, Format format, const Draw& draw) const {
    QImage image(
        pixels, format == Format::Png ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A fixed resolution keeps the files free of anything machine-specific.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(format == Format::Png ? QColor(Qt::transparent) : colour::window);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    draw(p);
    p.end();
    return image;
}

namespace {

// Every pixel pure black or pure white.
bool twoTone(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = line[x] & 0xFFFFFF;
            if (c != 0 && c != 0xFFFFFF)
                return false;
        }
    }
    return true;
}

void put(QByteArray& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A BMP of one bit a pixel (palette black, white), rows bottom-up and padded
// with zeros to four bytes: every byte is fixed, so two runs write the same
// file (Qt's writer leaves the padding of such rows undefined).
bool writeMonoBmp(const QImage& image, const QString& path) {
    const int width = image.width(), height = image.height();
    const int rowBytes = ((width + 31) / 32) * 4;
    const uint32_t dataOffset = 14 + 40 + 8;
    QByteArray bytes;
    bytes.append("BM");
    put(bytes, dataOffset + uint32_t(rowBytes) * uint32_t(height), 4);
    put(bytes, 0, 4);
    put(bytes, dataOffset, 4);
    put(bytes, 40, 4);  // the information header
    put(bytes, uint32_t(width), 4);
    put(bytes, uint32_t(height), 4);
    put(bytes, 1, 2);  // planes
    put(bytes, 1, 2);  // bits a pixel
    put(bytes, 0, 4);  // no compression
    put(bytes, uint32_t(rowBytes) * uint32_t(height), 4);
    put(bytes, 3780, 4);  // 96 dots an inch, as the other pictures
    put(bytes, 3780, 4);
    put(bytes, 2, 4);  // colours in the palette
    put(bytes, 0, 4);
    put(bytes, 0x00000000, 4);  // 0: black
    put(bytes, 0x00FFFFFF, 4);  // 1: white
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        bytes.append(row);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

}  // namespace

void Canvas::save(const QImage& image, const QString& path, Format format) {
    QImageWriter writer(path);
    switch (format) {
        case Format::Jpeg:
            writer.setFormat("jpg");
            writer.setQuality(95);
            writer.setOptimizedWrite(false);
            writer.setProgressiveScanWrite(false);
            break;
        case Format::Bmp:
            writer.setFormat("bmp");
            break;
        case Format::Png:
            writer.setFormat("png");
            writer.setCompression(9);
            break;
    }
    // BMP and JPEG hold no alpha; converting keeps the files 24-bit. A BMP
    // of black and white only (an outline) keeps one bit a pixel.
    const QImage out = format == Format::Png ? image.convertToFormat(QImage::Format_ARGB32)
                                             : image.convertToFormat(QImage::Format_RGB888);
    if (format == Format::Bmp && twoTone(out)) {
        if (!writeMonoBmp(out, path)) {
            std::fprintf(stderr, "keytune-skin-gen: cannot write %s\n", qPrintable(path));
            ok_ = false;
            return;
        }
        ++written_;
        return;
    }
    if (!writer.write(out)) {
        std::fprintf(stderr, "keytune-skin-gen: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        ok_ = false;
        return;
    }
    ++written_;
}

void Canvas::picture(const QString& name, QSize logical, const Draw& draw) {
    const Format format = formatOf(name);
    save(render(logical, 1, format, draw), folder_ + '/' + name, format);
    save(render(logical * 2, 2, format, draw), folder_ + '/' + twiceName(name), format);
}

void Canvas::single(const QString& path, QSize pixels, double scale, const Draw& draw) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const Format format = formatOf(path);
    save(render(pixels, scale, format, draw), path, format);
}

}  // namespace skin
