#pragma once
// A mixer without a device: it produces no sound but moves every voice on by the
// frame's real (unscaled) time in frame step 4, so sources report isPlaying while
// their clip would be heard and stop for non-looping clips at their end.

#include "engine/audio/SoftwareMixer.h"
#include "engine/core/Time.h"

namespace sb {

class SilentMixer final : public SoftwareMixer {
public:
    explicit SilentMixer(const Time& time) : m_time(time) {}

    VoiceId play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double startSeconds = 0) override {
        const VoiceId id = SoftwareMixer::play(std::move(clip), params, startSeconds);
        // Started in this frame before its pump: the frame's time passed before it began.
        if (id && m_pumpedFrame != m_time.frameCount) m_hold.push_back(id);
        return id;
    }
    void pump() override {
        advance(m_time.unscaledDeltaTime, m_hold);
        m_hold.clear();
        m_pumpedFrame = m_time.frameCount;
    }

private:
    const Time& m_time;
    uint64_t m_pumpedFrame = 0;
    std::vector<VoiceId> m_hold;
};

}  // namespace sb
