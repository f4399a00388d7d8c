/*
 * Supplies the process-wide MixerApi, which forwards each call straight to the winmm mixer
 * functions. Code that takes a MixerApi can be given a different one instead.
 */
#include "recorder/mixer/MixerApi.h"

namespace velto {
namespace {

class CWinmmMixer final : public MixerApi {
public:
    UINT GetNumDevs() override { return ::mixerGetNumDevs(); }
    MMRESULT Open(UINT device, HMIXER* mixer) override
    {
        return ::mixerOpen(mixer, device, 0, 0, MIXER_OBJECTF_MIXER);
    }
    MMRESULT Close(HMIXER mixer) override { return ::mixerClose(mixer); }
    MMRESULT GetDevCaps(UINT device, MIXERCAPSW* caps) override
    {
        return ::mixerGetDevCapsW(device, caps, sizeof(*caps));
    }
    MMRESULT GetLineInfo(HMIXER mixer, MIXERLINEW* line, DWORD flags) override
    {
        // The open HMIXER is passed as a mixer object, and MIXER_OBJECTF_HMIXER is added to the
        // caller's flags, so callers give only their query flags.
        return ::mixerGetLineInfoW(Object(mixer), line, flags | MIXER_OBJECTF_HMIXER);
    }
    MMRESULT GetLineControls(HMIXER mixer, MIXERLINECONTROLSW* controls, DWORD flags) override
    {
        return ::mixerGetLineControlsW(Object(mixer), controls, flags | MIXER_OBJECTF_HMIXER);
    }
    MMRESULT GetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS* details, DWORD flags) override
    {
        return ::mixerGetControlDetailsW(Object(mixer), details, flags | MIXER_OBJECTF_HMIXER);
    }
    MMRESULT SetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS* details, DWORD flags) override
    {
        return ::mixerSetControlDetails(Object(mixer), details, flags | MIXER_OBJECTF_HMIXER);
    }

private:
    static HMIXEROBJ Object(HMIXER mixer) { return reinterpret_cast<HMIXEROBJ>(mixer); }
};

}  // namespace

MixerApi& SystemMixer()
{
    // As a function-local static it is built on the first call and shared by every caller after
    // that.
    static CWinmmMixer mixer;
    return mixer;
}

}  // namespace velto
