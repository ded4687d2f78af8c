#pragma once

#include <QJSValue>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

class QJSEngine;
class QQmlEngine;

namespace brintle {

// A language the interface is translated into, under its own name.
struct AppLanguage {
    QString code;
    QString name;

    // English, Spanish, Italian, Portuguese, in that order.
    [[nodiscard]] static const QList<AppLanguage> &all();
    // The code a language setting stands for: "system" is the operating system's language;
    // anything without a translation (also a code that no longer exists) is "en".
    [[nodiscard]] static QString resolve(const QString &setting);
    // The operating system's preferred language code, canonical ("iw" comes back as "he").
    [[nodiscard]] static QString systemCode();
    // Stands in for the operating system's locale until reset with nullopt.
    static void overrideSystemLocale(std::optional<QLocale> locale);
};

// Named values for trf, filled in this order.
using TrValues = QList<std::pair<QString, QVariant>>;

// The text in the current language; a text the table does not know stays English.
// Inside a QObject class call it as brintle::tr: QObject's own tr would hide it.
[[nodiscard]] QString tr(const QString &text);
// tr, then every "{name}" replaced by its value, one entry after another on the result.
[[nodiscard]] QString trf(const QString &text, const TrValues &values);

struct TranslationRow {
    QString key;
    QString text;
};
// One language's table in its own order, the added sentences last; empty for English and
// for a code without a table.
[[nodiscard]] const QList<TranslationRow> &translationRows(const QString &code);

// Makes the engine look its translated bindings up again whenever the interface language
// changes: `text: qsTr("Settings")` is translated again in place. Once per engine; the root's
// engine follows from the start, and so does any engine whose QML reads L10n.
void followLanguage(QQmlEngine &engine);

// The process-wide interface language. QML looks texts up with qsTr, which the table answers in
// the language in use, and fills their placeholders with L10n.fill:
//     text: L10n.fill(qsTr("Next episode in {n}"), {n: countdown})
// C++ objects that expose translated texts re-emit them on changed(). Change the language on
// the UI thread only; tr itself may run on any thread.
class L10n : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY changed FINAL)
    Q_PROPERTY(QLocale locale READ locale NOTIFY changed FINAL)
    Q_PROPERTY(int revision READ revision NOTIFY changed FINAL)

public:
    [[nodiscard]] static L10n *instance();
    static L10n *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Resolves the setting and makes it current; false when it already was. The root calls it
    // with the "language" setting whenever that may have changed.
    static bool use(const QString &setting);
    [[nodiscard]] static QString language();
    [[nodiscard]] static QLocale locale();
    [[nodiscard]] static int revision();

    Q_INVOKABLE [[nodiscard]] QString tr(const QString &text) const;
    // Values are filled in the order the object lists them.
    Q_INVOKABLE [[nodiscard]] QString trf(const QString &text, const QJSValue &values) const;
    // Every "{name}" of a text already looked up replaced by its value, as trf does.
    Q_INVOKABLE [[nodiscard]] QString fill(const QString &text, const QJSValue &values) const;

Q_SIGNALS:
    void changed();

private:
    L10n() = default;
};

} // namespace brintle
