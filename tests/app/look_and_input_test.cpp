// How the program looks and takes the wheel: icons drawn for every pixel ratio, the desktop
// theme's icons where it has them, names for screen readers on the painted widgets, and the
// editor's wheel scrolling one line per notch's worth of angle.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "app/editor/editor_ctrl.h"
#include "app/glyph_icon.h"
#include "app/panes/graphic_wnd.h"
#include "app/render/render_frame.h"
#include "app/render/render_view_widget.h"
#include "app_test_support.h"

namespace {

// A device maker that fails: these tests need no drawing of the scene.
std::unique_ptr<platform::gfx::Device> NoDevice(const platform::gfx::PresentParameters&,
                                                const platform::gfx::CreateOptions&, std::string* error) {
  if (error) *error = "no device in this test";
  return nullptr;
}

QAction* ToolBarAction(const CRenderFrame& frame, int command) {
  for (QAction* action : static_cast<QToolBar*>(frame.Child(16))->actions())
    if (action->data().toInt() == command && !action->isSeparator()) return action;
  return nullptr;
}

// --- Icons ----------------------------------------------------------------------------------------

class IconTest : public AppTest {};

// The tool bar's icons give a picture of the size asked at every pixel ratio, drawn at that
// resolution rather than a 16-pixel picture blown up: the sharp one has edge pixels the blown-up
// one lacks.
TEST_F(IconTest, ToolBarIconsAreDrawnAtEveryPixelRatio) {
  CRenderFrame frame(nullptr, NoDevice);
  const QSize logical(kGlyphSize, kGlyphSize);
  for (const int command : {4002, 215, 32804}) {
    const QIcon icon = ToolBarAction(frame, command)->icon();
    const QImage one = icon.pixmap(logical, 1.0).toImage();
    for (const qreal ratio : {1.5, 2.0, 3.0}) {
      const QPixmap pixmap = icon.pixmap(logical, ratio);
      EXPECT_EQ(pixmap.size(), logical * ratio) << command << " at " << ratio;
      EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(logical)) << command << " at " << ratio;
    }
    const QImage two = icon.pixmap(logical, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage blownUp = one.scaled(logical * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                               .convertToFormat(QImage::Format_ARGB32);
    EXPECT_NE(two, blownUp) << command;
  }
}

// A disabled button's picture is grey: nothing in it keeps the red of the record button.
TEST_F(IconTest, DisabledIconsAreGrey) {
  const QIcon icon = GlyphIcon(GlyphShape::Circle, QColor(200, 40, 40));
  const QImage image = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() > 0 && pixel.hsvSaturation() > 40) ++coloured;
    }
  EXPECT_EQ(coloured, 0);
}

// A small icon theme of the test's own, set as the desktop's while it lives.
class ScopedIconTheme {
public:
  ScopedIconTheme(const std::filesystem::path& folder, const std::vector<QString>& names)
      : paths_(QIcon::themeSearchPaths()), name_(QIcon::themeName()) {
    const QDir theme(QString::fromStdString((folder / "orxtest").string()));
    theme.mkpath(QStringLiteral("16x16/actions"));
    QFile index(theme.filePath(QStringLiteral("index.theme")));
    EXPECT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=orxtest\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
    index.close();
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    for (const QString& name : names) EXPECT_TRUE(picture.save(theme.filePath("16x16/actions/" + name + ".png")));
    QIcon::setThemeSearchPaths({QString::fromStdString(folder.string())});
    QIcon::setThemeName(QStringLiteral("orxtest"));
  }
  ~ScopedIconTheme() {
    QIcon::setThemeSearchPaths(paths_);
    QIcon::setThemeName(name_);
  }

private:
  QStringList paths_;
  QString name_;
};

// Commands with an icon of the freedesktop naming take the theme's; the others keep the drawn one.
TEST_F(IconTest, TheDesktopThemesIconsAreUsedWhereTheThemeHasThem) {
  CTempFolder folder;
  ScopedIconTheme theme(folder.Path(), {QStringLiteral("media-playback-start"), QStringLiteral("zoom-fit-best")});
  CRenderFrame frame(nullptr, NoDevice);
  EXPECT_EQ(ToolBarAction(frame, 215)->icon().name(), QStringLiteral("media-playback-start"));
  EXPECT_EQ(ToolBarAction(frame, 32803)->icon().name(), QStringLiteral("zoom-fit-best"));
  // Pause has a name the theme lacks, Front view none at all: both are drawn.
  for (const int command : {217, 32804}) {
    const QIcon icon = ToolBarAction(frame, command)->icon();
    EXPECT_TRUE(icon.name().isEmpty()) << command;
    EXPECT_FALSE(icon.pixmap(QSize(16, 16)).isNull()) << command;
  }
}

// --- Names for screen readers ---------------------------------------------------------------------

QString AccessibleText(QObject* object, QAccessible::Text text) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
  return accessible != nullptr ? accessible->text(text) : QString();
}

class AccessibleNameTest : public AppTest {};

TEST_F(AccessibleNameTest, TheGraphWindowIsNamedAndDescribesTheSelectedSeries) {
  auto data = std::make_shared<CGraphData>();
  CGraphicWnd window(data);
  window.resize(500, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(AccessibleText(&window, QAccessible::Name), QStringLiteral("Graph"));
  data->AddSeries(0, 0, 0, 0, L"height");
  data->AddSeries(0, 0, 0, 0, L"speed");
  window.Refresh();
  EXPECT_EQ(AccessibleText(&window, QAccessible::Description), QStringLiteral("Series height"));
  // A click left of the value axis selects the next series, and says so.
  QTest::mouseClick(window.viewport(), Qt::LeftButton, Qt::NoModifier, window.ToPixels(50, -300).toPoint());
  EXPECT_EQ(AccessibleText(&window, QAccessible::Description), QStringLiteral("Series speed"));
}

TEST_F(AccessibleNameTest, TheRenderViewAndItsControlsAreNamed) {
  CRenderFrame frame(nullptr, NoDevice);
  EXPECT_EQ(AccessibleText(frame.ViewWidget(), QAccessible::Name), QStringLiteral("Render view"));
  const std::pair<int, const char*> controls[] = {{0, "Camera distance"}, {1, "Light intensity"}, {3, "Shadows"}};
  for (const auto& [child, name] : controls)
    EXPECT_EQ(AccessibleText(frame.Child(child), QAccessible::Name), QString::fromLatin1(name)) << child;
  // A combo box reads out its current entry as its name; its own name is the widget's.
  EXPECT_EQ(frame.Child(2)->accessibleName(), QStringLiteral("Replay speed"));
}

// --- The editor's wheel ---------------------------------------------------------------------------

struct WheelCase {
  const char* name;
  std::vector<int> deltas;  // angle units, one event each
  int lines;                // how far the first visible line moves down
};
void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

class EditorWheelTest : public AppTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(EditorWheelTest, ScrollsOneLinePerNotchOfAngle) {
  CEditorCtrl editor;
  std::wstring text;
  for (int i = 0; i < 200; ++i) text += L"line\n";
  editor.SetWideText(text);
  editor.resize(300, 200);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  editor.setFirstVisibleLine(50);
  for (const int delta : GetParam().deltas) {
    const QPointF at(50, 50);
    QWheelEvent event(at, editor.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(editor.viewport(), &event);
  }
  EXPECT_EQ(editor.firstVisibleLine(), 50 + GetParam().lines);
}

std::vector<int> Repeated(int delta, int count) { return std::vector<int>(static_cast<std::size_t>(count), delta); }

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorWheelTest,
    ::testing::Values(WheelCase{"NotchesDown", {-120, -120, -120}, 3}, WheelCase{"NotchesUp", {120, 120}, -2},
                      // A touchpad sends a notch's worth in many small pieces.
                      WheelCase{"TouchpadPiecesMakeOneLine", Repeated(-8, 15), 1},
                      WheelCase{"TouchpadPiecesShortOfANotch", Repeated(-8, 14), 0},
                      WheelCase{"TouchpadPiecesMakeTwoLines", Repeated(8, 30), -2},
                      WheelCase{"FineWheelQuarterNotches", Repeated(-30, 8), 2},
                      // A turn the other way need not first undo what was gathered the first way.
                      WheelCase{"ReversalStartsAfresh", {-100, 100, 100}, -1},
                      // A fast spin delivered as one event moves a line per notch in it.
                      WheelCase{"OneEventOfTenNotches", {-1200, -120}, 11}),
    [](const ::testing::TestParamInfo<WheelCase>& param) { return param.param.name; });

}  // namespace
