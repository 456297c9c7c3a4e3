// Programs run under node see node's environment variables.
Module.preRun = (Module.preRun || []).concat(() => Object.assign(ENV, process.env));
