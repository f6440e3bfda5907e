#pragma once
// What the menus tell once a run, between commands, without stopping any
// work: a journal that could not be written, settings lines that could not
// be read. Each shows for three seconds in a red box, with a bell.
namespace shell {

void TellNoticesOnce();
// A run begins: nothing told yet.
void ForgetNotices();

}  // namespace shell
