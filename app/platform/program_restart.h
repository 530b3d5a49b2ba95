#pragma once

#include <QString>

// Starts the program again and ends the running one. UI thread only.
class ProgramRestart
{
public:
    virtual ~ProgramRestart() = default;
    // Starts the program's own executable as a detached process without arguments, then asks
    // the event loop to end with exit code 0.
    virtual void restart() = 0;
};

class ProcessRestart final : public ProgramRestart
{
public:
    // The program to start: this program's own executable unless another is given.
    explicit ProcessRestart(QString program = {});
    void restart() override;

private:
    QString m_program;
};
