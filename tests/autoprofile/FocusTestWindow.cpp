// focus-test-window ID TITLE: a small window that desktops know by ID: its
// Wayland app_id (the desktop file name) and, under X11, both names of its
// WM_CLASS. It prints "shown" once the window is on screen, and "active NS"
// each time it gets the focus (NS: CLOCK_MONOTONIC in nanoseconds, for the
// latency figures of bench/autoprofile), and stays until it is ended.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <cstdio>
#include <ctime>

namespace {

class TestWindow : public QRasterWindow {
  public:
    TestWindow() {
        connect(this, &QWindow::activeChanged, this, [this] {
            if (!isActive())
                return;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("active %lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec);
            std::fflush(stdout);
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(0, 0, width(), height()), Qt::darkCyan);
        if (!shown_) {
            shown_ = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
    }

  private:
    bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: focus-test-window ID TITLE\n");
        return 2;
    }
    // WM_CLASS is the application name twice (Qt capitalises the class).
    qputenv("RESOURCE_NAME", argv[1]);
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    TestWindow window;
    window.setTitle(QString::fromLocal8Bit(argv[2]));
    window.resize(320, 200);
    window.show();
    return application.exec();
}
