#pragma once
// Makes SmallBox, DialogWin, BoxProgress, NextLevelItem, DialogBoxOpen and CoinFly readable
// from prefabs. Their fields are bound by path when they wake; DialogBoxOpen also reads
// "moveSpeed" (800), "baseRewardCoin" (30) and "claims" (7 ints), DialogWin "boxNeedStarArr"
// (4 ints) and "localTargets" (paths of LocalTargets).
void RegisterRewardsComponents();
