/*
 * Holds the one journal pointer the tests share, and registers the fixture scripts' fields and
 * operations under text names, through which they can be reached by name.
 */
#include "fixtures.h"

#include "engine/reflect_impl.h"

namespace fixture {

Journal* journal = nullptr;

ENG_REFLECT(Recorder, r) {
    r.field("counter", &Recorder::counter).field("target", &Recorder::target).field("items", &Recorder::items);
    r.op("ping", &Recorder::ping).op("pingInt", &Recorder::pingInt).op("sequence", &Recorder::sequence);
    r.op("realSequence", &Recorder::realSequence);
}

// The misspelled names that Toucher schedules, usePanell and useLits, must stay out of this list.
ENG_REFLECT(Toucher, r) {
    r.field("panel", &Toucher::panel).field("list", &Toucher::list).field("reached", &Toucher::reached);
    r.op("usePanel", &Toucher::usePanel).op("useList", &Toucher::useList);
    r.op("scheduleTypo", &Toucher::scheduleTypo).op("sequenceTypo", &Toucher::sequenceTypo);
}

}  // namespace fixture
