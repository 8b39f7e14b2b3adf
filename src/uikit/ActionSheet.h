#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QPropertyAnimation;
class QPushButton;

namespace uikit {

class ActionSheet;
class TabBar;
class TabBarController;

// Receives the index of the chosen entry; the cancel entry and a tap beside the sheet give
// cancelButtonIndex().
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet* actionSheet, int buttonIndex) = 0;
};

// A list of choices that slides up from the bottom over a dimmed backdrop: optional title, the
// entries in the order given (indexes 0..n-1), then the cancel entry (index n) in a group of its
// own. Answered exactly once, then it goes away.
//
// Keyboard, while it is the top-most overlay (ModalKeys): Up/Down move the highlighted entry (the
// cancel entry included) and stop at the first and the last; Enter/Return press the highlighted
// entry, which is the first one when the sheet appears; Escape presses the cancel entry. A held
// key, or the key that opened the sheet, does not answer it.
class ActionSheet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int dimAlpha READ dimAlpha WRITE setDimAlpha)
public:
    // `delegate` is a QObject implementing ActionSheetDelegate; it may go away before the answer.
    // An empty `cancelButtonTitle` gives a sheet without a cancel entry (cancelButtonIndex() -1),
    // which Escape and a tap beside it leave open.
    ActionSheet(const QString& title, QObject* delegate, const QString& cancelButtonTitle,
                const QStringList& otherButtonTitles);
    ~ActionSheet() override;

    QString title() const { return m_title; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }

    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    QString buttonTitleAtIndex(int index) const;
    QPushButton* buttonAtIndex(int index) const;

    // Over the whole window that holds the tab bar, covering the bar; the key window when there
    // is no tab bar.
    void showFromTabBar(TabBarController* tabBarController);
    void showFromTabBar(TabBar* tabBar);
    // Over `view` (the key window when null).
    void showInView(QWidget* view);

    bool isAnswered() const { return m_answered; }
    bool isSliding() const;
    // What a press of entry `index` does: the sheet leaves the screen, then the delegate hears.
    void clickButtonAtIndex(int index);

    static QList<ActionSheet*> visibleSheets();
    static ActionSheet* topSheet();

signals:
    void clicked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void layoutPanel();
    QRect panelFrame() const;
    void handleKey(int key, bool fresh);
    void setHighlighted(int index);
    int dimAlpha() const { return m_dimAlpha; }
    void setDimAlpha(int alpha);

    QString m_title;
    QStringList m_buttonTitles;
    int m_cancelIndex = -1;
    QPointer<QObject> m_delegate;
    QWidget* m_panel = nullptr;
    QList<QPushButton*> m_buttons;
    QPointer<QPropertyAnimation> m_slide;
    int m_highlighted = 0;
    int m_dimAlpha = 0;
    int m_tag = 0;
    bool m_answered = false;
};

}   // namespace uikit
