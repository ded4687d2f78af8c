#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <utility>
#include <vector>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class SettingsState;

// One row of choices for a setting: the options (value, English label) in order; the option
// whose value equals the setting's exactly is selected, so a value set elsewhere between two
// options selects none. A pick is written to the settings at once.
class OnboardingChoices : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Choices belong to the onboarding")
    Q_PROPERTY(QString key READ key CONSTANT FINAL)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged FINAL)

public:
    using Options = std::vector<std::pair<QVariant, QString>>;
    enum Roles { LabelRole = Qt::UserRole + 1, SelectedRole };

    OnboardingChoices(QString key, Options options, QObject *parent = nullptr);

    void setSettings(SettingsState *settings);
    [[nodiscard]] const QString &key() const { return m_key; }
    // The selected option, -1 for none.
    [[nodiscard]] int selectedRow() const { return m_selected; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void pick(int row);
    // The English label of a row, for tests and logs.
    [[nodiscard]] QString labelAt(int row) const;

Q_SIGNALS:
    void selectedRowChanged();

private:
    void refresh();

    QString m_key;
    Options m_options;
    QPointer<SettingsState> m_settings;
    int m_selected = -1;
};

// The first-run wizard of five steps: what the application is, the screen, the look, playback,
// and what to have ready for the provider. Every choice goes to the settings at once; only
// the step is kept here. `finished` is for the owner: the root marks onboarding done, a
// revisit from the settings closes the page.
class OnboardingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    Q_PROPERTY(bool revisit READ revisit WRITE setRevisit NOTIFY revisitChanged FINAL)
    Q_PROPERTY(int step READ step NOTIFY stepChanged FINAL)
    Q_PROPERTY(int total READ total CONSTANT FINAL)
    Q_PROPERTY(QString stepText READ stepText NOTIFY textsChanged FINAL)
    Q_PROPERTY(qreal progress READ progress NOTIFY stepChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString intro READ intro NOTIFY textsChanged FINAL)
    // The explained points of the step: maps of icon, title and text.
    Q_PROPERTY(QVariantList points READ points NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString nextText READ nextText NOTIFY textsChanged FINAL)
    Q_PROPERTY(bool hasBack READ hasBack NOTIFY stepChanged FINAL)
    Q_PROPERTY(bool tv READ tv NOTIFY settingsValuesChanged FINAL)
    Q_PROPERTY(int frameWidth READ frameWidth NOTIFY settingsValuesChanged FINAL)
    Q_PROPERTY(bool subsOn READ subsOn NOTIFY settingsValuesChanged FINAL)
    Q_PROPERTY(brintle::OnboardingChoices *tvModes READ tvModes CONSTANT FINAL)
    Q_PROPERTY(brintle::OnboardingChoices *textSizes READ textSizes CONSTANT FINAL)
    Q_PROPERTY(brintle::OnboardingChoices *tvWidths READ tvWidths CONSTANT FINAL)
    Q_PROPERTY(brintle::OnboardingChoices *audioLanguages READ audioLanguages CONSTANT FINAL)

public:
    static constexpr int kSteps = 5;
    static constexpr int kTvFrameWidth = 960;
    static constexpr int kFrameWidth = 760;

    explicit OnboardingModel(QObject *parent = nullptr);

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] bool revisit() const { return m_revisit; }
    void setRevisit(bool revisit);
    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] static int total() { return kSteps; }
    [[nodiscard]] QString stepText() const;
    [[nodiscard]] qreal progress() const { return qreal(m_step + 1) / kSteps; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString intro() const;
    [[nodiscard]] QVariantList points() const;
    [[nodiscard]] QString nextText() const;
    [[nodiscard]] bool hasBack() const { return m_step > 0; }
    [[nodiscard]] bool tv() const;
    [[nodiscard]] int frameWidth() const { return tv() ? kTvFrameWidth : kFrameWidth; }
    [[nodiscard]] bool subsOn() const;
    [[nodiscard]] OnboardingChoices *tvModes() { return &m_tvModes; }
    [[nodiscard]] OnboardingChoices *textSizes() { return &m_textSizes; }
    [[nodiscard]] OnboardingChoices *tvWidths() { return &m_tvWidths; }
    [[nodiscard]] OnboardingChoices *audioLanguages() { return &m_audioLanguages; }

    // On the last step it finishes; elsewhere one step on.
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    // Finishes from any step; nothing is written.
    Q_INVOKABLE void skip();
    Q_INVOKABLE void setSubsOn(bool on);

Q_SIGNALS:
    void finished();
    void settingsChanged();
    void revisitChanged();
    void stepChanged();
    void textsChanged();
    void settingsValuesChanged();

private:
    QPointer<SettingsState> m_settings;
    bool m_revisit = false;
    int m_step = 0;
    OnboardingChoices m_tvModes;
    OnboardingChoices m_textSizes;
    OnboardingChoices m_tvWidths;
    OnboardingChoices m_audioLanguages;
};

} // namespace brintle
