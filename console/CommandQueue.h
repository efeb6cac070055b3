// The command language's execution state, private to the console: the
// commands that wait for a later frame, the frame count, the wait the running
// command asked for, and whether the running commands are a key's (quiet).
// Not installed; an embedding program runs commands through ExecuteText and
// counts frames with AdvanceFrame.
//
//   PendingCommand, CommandSequence   what is left of a line (or a script)
//   CommandQueue                      the console's one queue (DropConsole::pQueue)
//   HoldRunningSequence               the wait command's request
//   RunQuietly                        a key's commands: no history, no echo
//   WaitingLine                       where a script queues its lines behind a wait
//   OutputSink, RunCaptured           a remote request's commands: their lines
//                                     go also to the sink, under a ticket
#pragma once

#include <deque>
#include <list>
#include <string>

class DropConsole;

// A command that has yet to run.
struct PendingCommand {
    enum Kind { Part, Line, AliasEcho };
    Kind kind;        // Part: one command; Line: a script line not yet in the
                      // history, split when it runs; AliasEcho: the Function
                      // echo of an alias once its commands ran
    std::string text;
    int depth;        // alias nesting of a Part (0: typed or script line)
};

// The commands of one line (or script), run in order until one waits.
struct CommandSequence {
    std::deque<PendingCommand> commands;
    unsigned long long resumeFrame = 0; // runs on by the AdvanceFrame that reaches it
    int aliasCommands = 0;              // commands aliases added to the current line
    bool waiting = false;               // stopped at a wait
    bool quiet = false;                 // a key's commands: quiet also after a wait
    unsigned ticket = 0;                // the lines it prints go to the sink; 0: nowhere
};

// Where the lines of captured commands go besides the log: line receives each
// shown line the commands of `ticket` add, in order, also after a wait.
struct OutputSink {
    void (*line)(void* userData, unsigned ticket, const std::string& text) = nullptr;
    void* userData = nullptr;
};

struct CommandQueue {
    std::list<CommandSequence> waiting;    // in the order they began waiting
    CommandSequence* lineWaiting = nullptr; // what the last line left waiting; null: none
    unsigned long long frame = 0;          // frames counted by AdvanceFrame
    int waitFrames = 0;                    // set by wait for the running sequence
    bool quiet = false;                    // the running commands leave no history
                                           // entry and no echo
    unsigned ticket = 0;                   // the running commands' ticket; 0: none
    OutputSink sink;                       // one per console (the remote console's)
};

// The running sequence stops after the current command and goes on `frames`
// frames later (0: at once).
void HoldRunningSequence(DropConsole& console, int frames);
// Runs text as ExecuteText does, quietly: its output goes to the log, but
// neither the history nor the echo of a command gets a line, also for the
// commands after a wait. Returns whether every command that ran succeeded.
bool RunQuietly(DropConsole& console, const std::string& text);
// RunQuietly with every line the commands show also sent to the queue's sink
// under ticket (not 0), including the lines of the commands that run after a
// wait. The request is over once CommandsWaitingFor is false.
bool RunCaptured(DropConsole& console, const std::string& text, unsigned ticket);
bool CommandsWaitingFor(const DropConsole& console, unsigned ticket);
// The ticket of the commands running now (0: none), for AddLine.
unsigned RunningTicket(const DropConsole& console);
// Whether the commands running now are quiet (AddLine drops their echoes).
bool RunningQuietly(const DropConsole& console);
// The sequence the last line run left waiting, or null: a script queues its
// remaining lines behind it.
CommandSequence* WaitingLine(DropConsole& console);
// Whether any commands wait for a later frame; forgets them all.
bool CommandsWaiting(const DropConsole& console);
void DropWaitingCommands(DropConsole& console);
