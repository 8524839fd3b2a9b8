#pragma once

#include <QObject>

#include <memory>

namespace vantero {

// Ctrl-C (SIGINT) and SIGTERM, or the console's close on Windows, turned into a signal of the
// event loop, so long work can stop cleanly and still report what it did. Only one may exist
// at a time; while it lives the program is not ended by those signals, and the previous
// handling comes back when it goes.
class Interruzione : public QObject {
    Q_OBJECT
public:
    explicit Interruzione(QObject* parent = nullptr);
    ~Interruzione() override;

    // 0 while none arrived; else the exit status it asks for (130 for Ctrl-C, 143 for SIGTERM).
    int codiceUscita() const { return m_codice; }

signals:
    void richiesta(); // the first one only; a second one ends the program as usual

private:
    // On the main thread, from the event loop.
    Q_INVOKABLE void arrivata(int codice) {
        if (m_codice != 0)
            return;
        m_codice = codice;
        emit richiesta();
    }

    struct Piattaforma;
    std::unique_ptr<Piattaforma> m_piattaforma;
    int m_codice = 0;
};

} // namespace vantero
