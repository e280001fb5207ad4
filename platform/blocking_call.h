// One blocking call in progress, for the socket layer's own waits.
#pragma once

namespace platform {

// Marks a blocking call for its lifetime. Calls do not nest: a call started
// while another waits (say, from inside the hook) is refused.
class BlockingCall {
  public:
    BlockingCall();
    ~BlockingCall();
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;

    // False when another call was already waiting; errno is then EINPROGRESS.
    bool started() const { return started_; }
    // Runs the installed hook until it returns 0. False (errno ECANCELED) once
    // the call has been cancelled, whether before or inside the hook.
    bool runHook();

  private:
    bool started_;
};

}  // namespace platform
