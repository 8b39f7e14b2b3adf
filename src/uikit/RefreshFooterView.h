#pragma once

#include "RefreshBaseView.h"

// The control below a list's last row: pulled up past its height and let go, it calls its action
// (load the next page) and stays in view until endRefreshing(). Under a list whose rows do not
// fill it, it sits at the list's bottom edge.
class RefreshFooterView : public RefreshBaseView {
    Q_OBJECT
public:
    explicit RefreshFooterView(QWidget* parent = nullptr);

    // Rows the list held when loading started.
    int lastRefreshCount() const { return m_lastRefreshCount; }

    // How far the content reaches below the list's visible height (with the saved insets);
    // negative when the rows do not fill the list.
    qreal contentBreak() const;
    // The offset past which the footer comes into view.
    qreal triggerOffset() const;

protected:
    void didAttach() override;
    void stateDidChange(State oldState, State newState) override;
    void scrollViewResized() override;

private:
    void placeBelowContent();
    void contentSizeDidChange();
    void adjustStateWithContentOffset();
    int totalDataCount() const;

    int m_lastRefreshCount = 0;
};
