// Under node a test program sees none of the environment ctest gives it; GoogleTest's shard
// variables are copied in, so that a large program's tests are dealt out to several processes.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (const name of ['GTEST_TOTAL_SHARDS', 'GTEST_SHARD_INDEX']) {
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
  }
});
