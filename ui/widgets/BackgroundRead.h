#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>
#include <utility>

namespace ui
{
    /** Runs read on a detached thread of its own and hands its result to deliver on the message
        thread, only while owner still exists.

        A folder on a network share can stop answering for minutes, so nobody ever waits for the
        thread and nobody stops it: it owns everything it touches (read is moved into it, the result
        travels in a shared_ptr) and ends on its own once the read returns. An owner that has gone
        away by then has simply dropped its interest. deliver must only capture what lives as long
        as owner, since it runs only while owner does. */
    template <typename Result, typename Read, typename Deliver>
    void readInBackground (juce::Component& owner, Read read, Deliver deliver)
    {
        std::thread ([safe = juce::Component::SafePointer<juce::Component> (&owner), read = std::move (read),
                      deliver = std::move (deliver)]() mutable
                     {
                         auto result = std::make_shared<Result> (read());

                         juce::MessageManager::callAsync ([safe, result, deliver]() mutable
                                                          {
                                                              if (safe != nullptr)
                                                                  deliver (std::move (*result));
                                                          });
                     })
            .detach();
    }
} // namespace ui
