// Window titles given as text keys are translated.

#include <QWidget>

#include "tests/client/foundation/FoundationFixture.h"

using WindowTitleTest = FoundationFixture;

// The language file maps the key "Tip.No Record" to "No record" and is written before the service
// starts. A window whose title is that key gets the text, and one without a title stays untitled.
TEST_F(WindowTitleTest, WindowTitlesTranslate) {
    writeLanguage(QStringLiteral("English.lang"), "English", "Tip.No Record=No record\n");
    writeRes(QStringLiteral("skin/Rovana/skin.xml"), "<Skin><Color/></Skin>");
    CInitLanguage* service = initLanguage();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tip.No Record"));
    service->translateWindowTitle(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("No record"));
    QWidget untitled;
    service->translateWindowTitle(&untitled);
    EXPECT_TRUE(untitled.windowTitle().isEmpty());
}
