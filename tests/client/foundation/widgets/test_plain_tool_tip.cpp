// Tips from plain texts: a name that Qt would read as markup shows literally, lines and spaces
// kept; any other text is left as it is.
#include "client/foundation/PlainToolTip.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "tests/support/QtWaitUntil.h"
#include "tests/support/ToolTipProbe.h"

namespace {

using sendral::test::HoverTip;
using sendral::test::kImageTagName;
using sendral::test::TipReadsAs;

struct TipCase {
    const char* text;
    bool changed;  // escaped, since Qt would take it for rich text
};

TEST(PlainToolTip, ShowsEveryTextLiterally) {
    const TipCase cases[] = {
        {"Bus 7", false},
        {"a < b && c > d", true},
        {kImageTagName, true},
        {"<b>Gate</b>\nsecond  line", true},
        {"<table width=100000000><tr><td>x</td></tr></table>", true},
    };
    QLabel host(QStringLiteral("host"));
    host.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&host));
    for (const TipCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const QString tip = plainToolTip(text);
        EXPECT_EQ(tip != text, c.changed);
        host.setToolTip(tip);
        EXPECT_EQ(TipReadsAs(HoverTip(&host, QPoint(2, 2))), text);
    }
    QToolTip::hideText();
}

}  // namespace
