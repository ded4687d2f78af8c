#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <memory>

// Brintle's QML module registers itself from App, which nothing else here calls; without a
// reference the linker drops the library and the module is missing.
void qml_register_types_Brintle();

using namespace brintle;

namespace {

// The language is process-wide: every test starts and ends in English with the real system locale.
class L10nTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        AppLanguage::overrideSystemLocale(std::nullopt);
        (void)L10n::use(QStringLiteral("en"));
    }
};

// A label already on screen follows a language change without being built again.
TEST_F(L10nTest, BoundLabelsAreTranslatedAgainInPlace)
{
    volatile auto keepApp = &qml_register_types_Brintle;
    (void)keepApp;
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    followLanguage(*view.engine());
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick
        import Brintle
        Item {
            property alias label: label
            property string counted: L10n.fill(qsTr("Checking… {done} of {total}"), {total: 10, done: 3})
            property string ordered: L10n.fill(qsTr("{a}"), {b: 7, a: "<{b}>"})
            property string localeName: L10n.locale.name
            Text { id: label; text: qsTr("Settings") }
        }
    )",
                      QUrl(QStringLiteral("qrc:/l10n_test/Labels.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(root);
    root->setParentItem(view.contentItem());
    view.show();

    auto *label = root->property("label").value<QQuickItem *>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Settings"));
    EXPECT_EQ(root->property("counted").toString(), QStringLiteral("Checking… 3 of 10"));

    (void)L10n::use(QStringLiteral("it"));
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Impostazioni"));
    EXPECT_EQ(root->property("counted").toString(), QStringLiteral("Controllo… 3 di 10"));
    EXPECT_EQ(root->property("localeName").toString(), QStringLiteral("it_IT"));

    (void)L10n::use(QStringLiteral("pt"));
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Configurações"));
    // Values are filled in the order the object lists them, not sorted by name.
    EXPECT_EQ(root->property("ordered").toString(), QStringLiteral("<{b}>"));
}

} // namespace
