// The arrow control: its triangle, its repaints, and what it draws.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "console/Usful.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;

// Checks the arrow control from three sides: the corner coordinates computed for a given size and
// pen width, the number of invalidations its setters cause, and the pixels it leaves in an
// off-screen image. The tests share no arrow; those that need a control build it on a local owner
// widget that is never shown. A last test covers the helper that steps a poll kind round its
// range.
struct CornerCase {
    TArrowDir dir;
    int penWidth;
    std::array<QPoint, 3> corners;
};

TEST(ArrowTest, CornersFollowTheDirectionAndShrinkWithThePen) {
    const CornerCase cases[] = {
        {TArrowDir::atLeft, 1, {QPoint(0, 4), QPoint(24, 8), QPoint(24, 0)}},
        {TArrowDir::atRight, 1, {QPoint(0, 0), QPoint(0, 8), QPoint(24, 4)}},
        {TArrowDir::atTop, 1, {QPoint(12, 0), QPoint(0, 8), QPoint(24, 8)}},
        {TArrowDir::atBottom, 1, {QPoint(0, 0), QPoint(12, 8), QPoint(24, 0)}},
        // o = 1, W = 22, H = 6
        {TArrowDir::atLeft, 3, {QPoint(1, 4), QPoint(23, 7), QPoint(23, 1)}},
        {TArrowDir::atBottom, 3, {QPoint(1, 1), QPoint(12, 7), QPoint(23, 1)}},
    };
    // The arrays compare element by element, so the order of the corners counts too. For 25 x 9
    // and pen 3, W = 25 - 3 = 22 and H = 9 - 3 = 6, which puts the left tip at (1, 1 + 3) = (1,
    // 4).
    for (const CornerCase& c : cases)
        EXPECT_EQ(TArrow::Corners(c.dir, 25, 9, c.penWidth), c.corners)
            << static_cast<int>(c.dir) << " pen " << c.penWidth;
}

class CountingArrow final : public TArrow {
public:
    using TArrow::TArrow;
    int repaints = 0;

protected:
    // Counts the request and passes it on, so the control still behaves as usual. What is counted
    // is calls of this method, not paint events, so no event loop is needed.
    void Invalidate() override {
        ++repaints;
        TArrow::Invalidate();
    }
};

TEST(ArrowTest, RepaintsOnlyWhenSomethingChanges) {
    QWidget owner;
    CountingArrow arrow(&owner);
    EXPECT_EQ(arrow.ArrowDir(), TArrowDir::atLeft);
    EXPECT_EQ(arrow.size(), QSize(25, 9));
    EXPECT_EQ(arrow.Pen().color(), owner.palette().color(QPalette::ButtonText));
    EXPECT_EQ(arrow.Brush(), QBrush(Qt::white, Qt::SolidPattern));

    arrow.setArrowDir(TArrowDir::atLeft);
    EXPECT_EQ(arrow.repaints, 0) << "the current direction again";
    arrow.setArrowDir(TArrowDir::atRight);
    EXPECT_EQ(arrow.repaints, 1);
    arrow.setPen(QPen(Qt::red, 2));
    arrow.setBrush(QBrush(Qt::blue));
    // One for the direction, one for the pen and one for the brush.
    EXPECT_EQ(arrow.repaints, 3);
}

TEST(ArrowTest, KeepsItsOwnCopyOfThePen) {
    QWidget owner;
    TArrow arrow(&owner);
    QPen pen(Qt::red, 1);
    arrow.setPen(pen);
    // An arrow that kept a reference to the caller's pen would now turn green.
    pen.setColor(Qt::green);
    EXPECT_EQ(arrow.Pen().color(), QColor(Qt::red));
}

// Renders the arrow on white and reads which pixels the outline covers.
QImage Render(TArrow& arrow) {
    QImage image(arrow.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the render flags leave out the window background,
    // so the white has to come from here.
    image.fill(Qt::white);
    arrow.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(ArrowTest, DrawsAnUnfilledOutlineInThePenColour) {
    QWidget owner;
    TArrow arrow(&owner);
    arrow.setPen(QPen(Qt::red, 1));
    arrow.setBrush(QBrush(Qt::blue));
    QImage image = Render(arrow);
    EXPECT_EQ(image.pixelColor(0, 4), QColor(Qt::red)) << "the tip";
    EXPECT_EQ(image.pixelColor(24, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(24, 8), QColor(Qt::red));
    // At x = 20 the outline runs near y = 1 and y = 7, so row 4 is well inside; a filled triangle
    // would show the blue brush here.
    EXPECT_EQ(image.pixelColor(20, 4), QColor(Qt::white)) << "inside stays unfilled";

    arrow.setPen(QPen(Qt::darkGreen, 1));
    arrow.setArrowDir(TArrowDir::atRight);
    image = Render(arrow);
    EXPECT_EQ(image.pixelColor(24, 4), QColor(Qt::darkGreen)) << "the new tip in the new colour";
    // This corner belongs to the right-pointing triangle only, whereas (24, 4) also lies on the
    // left-pointing one's upright edge.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::darkGreen));
}

TEST(NextPollKindTest, KindsRunInTurn) {
    for (int count : {2, 3}) {
        int kind = 1;
        std::vector<int> seen;
        for (int i = 0; i < 6; ++i) {
            // The step comes before the record, so a start at 1 gives 2 first, and the kind after
            // the count is 1 again, never 0.
            NextPollKind(kind, count);
            seen.push_back(kind);
        }
        if (count == 2) EXPECT_THAT(seen, ElementsAre(2, 1, 2, 1, 2, 1));
        else EXPECT_THAT(seen, ElementsAre(2, 3, 1, 2, 3, 1));
    }
}

}  // namespace
}  // namespace qv::test
