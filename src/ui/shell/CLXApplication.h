#pragma once
// The program's application object: an exception that leaves an event handler is
// written to the log ("GlobalException: …") before it goes on as it would have.

#include <QApplication>

class CLXApplication : public QApplication {
    Q_OBJECT
public:
    CLXApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
