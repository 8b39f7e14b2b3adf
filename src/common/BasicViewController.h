#pragma once

#include "ViewController.h"

#include <QLabel>

// The base of every screen: the blue navigation bar with a centred title label, a back button on
// request, and the light grey background.
class BasicViewController : public uikit::ViewController {
    Q_OBJECT
public:
    static constexpr int kBackButtonTag = 999;

    explicit BasicViewController(QObject* parent = nullptr);

    // Set by whoever creates the screen, before it is shown, to ask for a back button; read and
    // reset when the screen loads.
    bool NavBackBtn_is_show = false;
    // The bar's title view; subclasses set its text in their own viewDidLoad.
    QLabel* Nav_title = nullptr;

    void viewDidLoad() override;

    // Pushes `screen` on this screen's stack with a back button and the tab bar hidden; without
    // a stack the screen is discarded.
    void pushScreen(BasicViewController* screen, bool animated = true);

    // For a screen whose main control is a list: gives `control` the keyboard unless something
    // on this screen has it already, so arrows work as soon as the screen appears.
    void giveKeyboardTo(QWidget* control);

public slots:
    // Pops this screen when the sender is the back button (tag 999); other senders do nothing.
    void BackBtnAction(QObject* sender);
};
