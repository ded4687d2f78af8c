#pragma once

#include "state/app_state.h"
#include "widgets/voice_search.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace brintle {

// The behaviour of both filter bars: the one over live channel lists (list "live") and the one
// over a film, series or anime list (list "movie", "series" or "anime"). It keeps no filter of
// its own: the filter lives in the state, and the bar shows it and hands it new records.
//
// Typing reaches the state once per pause: each edit restarts a wait of `typingWait` ms and only
// the text present when it ends is applied. While a wait is pending the field keeps what the user
// typed; otherwise it follows the filter's text (a clear or a spoken text shows in it). A clear
// from anywhere, and a spoken text, cancel a pending wait, which would otherwise put the typed
// text back into the filter they just emptied or replaced.
class FilterBarModel : public QObject, public VoiceNames
{
    Q_OBJECT
    QML_ELEMENT
    // QObject: in QML, AppState names the state singleton, not a type.
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY appStateChanged FINAL)
    Q_PROPERTY(QString list READ list WRITE setList NOTIFY listChanged FINAL)
    // The list's noun in English, plural ("movies"); shown translated.
    Q_PROPERTY(QString noun READ noun WRITE setNoun NOTIFY listChanged FINAL)
    // How many items the list under the bar shows now; shown at the field's end while the filter is on.
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged FINAL)
    Q_PROPERTY(int typingWait READ typingWait WRITE setTypingWait NOTIFY typingWaitChanged FINAL)
    // What the field should show.
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldTextChanged FINAL)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged FINAL)
    Q_PROPERTY(bool on READ on NOTIFY filterChanged FINAL)
    Q_PROPERTY(int filterCount READ filterCount NOTIFY filterChanged FINAL)
    Q_PROPERTY(QString chipText READ chipText NOTIFY filterChanged FINAL)
    Q_PROPERTY(QString chipLabel READ chipLabel NOTIFY filterChanged FINAL)
    Q_PROPERTY(QString countText READ countText NOTIFY filterChanged FINAL)
    Q_PROPERTY(QString hint READ hint NOTIFY filterChanged FINAL)

public:
    static constexpr int kTypingWaitMs = 200;

    explicit FilterBarModel(QObject *parent = nullptr);
    ~FilterBarModel() override;

    [[nodiscard]] AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    [[nodiscard]] const QString &list() const { return m_list; }
    void setList(const QString &list);
    [[nodiscard]] const QString &noun() const { return m_noun; }
    void setNoun(const QString &noun);
    [[nodiscard]] int count() const { return m_count; }
    void setCount(int count);
    [[nodiscard]] int typingWait() const { return m_wait.interval(); }
    void setTypingWait(int ms);

    [[nodiscard]] const QString &fieldText() const { return m_fieldText; }
    [[nodiscard]] bool waiting() const { return m_wait.isActive(); }
    [[nodiscard]] bool on() const;
    [[nodiscard]] int filterCount() const;
    // "Filters · 2" with criteria in force, else "Filters"; the label reads "Filters, 2 on".
    [[nodiscard]] QString chipText() const;
    [[nodiscard]] QString chipLabel() const;
    // `count` while the filter is on, else empty.
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString hint() const;

    // An edit of the field by the user.
    Q_INVOKABLE void typed(const QString &text);
    // The clear button: the empty filter.
    Q_INVOKABLE void clear();
    // A recognised spoken text becomes the filter's text at once.
    Q_INVOKABLE void applySpoken(const QString &text);
    // The names of the shown list, which voice search listens for: favourites and recently watched first.
    [[nodiscard]] VoiceInput::NameSource voiceNames() const override;
    // The filters chip: the sheet of this bar's filter, over the window of `context`.
    Q_INVOKABLE void openSheet(QQuickItem *context);

Q_SIGNALS:
    void appStateChanged();
    void listChanged();
    void countChanged();
    void typingWaitChanged();
    void fieldTextChanged();
    void waitingChanged();
    void filterChanged();

private:
    [[nodiscard]] bool live() const;
    [[nodiscard]] QString filterText() const;
    [[nodiscard]] bool filterEmpty() const;
    void applyText(const QString &text);
    void cancelWait();
    void stateChanged();
    void syncField();

    QPointer<AppState> m_state;
    QString m_list;
    QString m_noun;
    int m_count = 0;
    QString m_fieldText;
    QTimer m_wait;
    bool m_wasEmpty = true;
};

} // namespace brintle
